// Writes to a descriptor from a thread of its own, so that a program can go
// on making the next bytes while the last ones are written.
//
// The producer gives whole buffers: give() takes the buffer and hands back
// a free one of the same size in its place, so nothing is copied. The
// thread writes the given buffers in order, several with one writev(), once
// they hold a good batch (a MiB) or a millisecond after the first of
// them came, so that a slow stream is not held back; flush() has them
// written at once. At most a few MiB of buffers are given and not yet written;
// beyond that give() waits. After a failed write nothing more is written, and
// the failure (its errno) is returned by the next give() or flush().
//
// The thread blocks the signals that come from outside (SIGINT, SIGTERM,
// ...), so that their handlers run in the program's own threads; SIGPIPE
// and SIGXFSZ, which a write raises in the thread that makes it, keep their
// effect.
#ifndef ICVCONV_WRITE_BEHIND_H
#define ICVCONV_WRITE_BEHIND_H

#include <stddef.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace icvconv {

class write_behind {
 public:
  // The largest buffer give() takes; the caller writes larger ones itself.
  static constexpr size_t kMaxPiece = size_t{1} << 20;

  // Starts writing to fd (which stays open). Null when no thread can be
  // had; the caller then writes itself.
  static std::unique_ptr<write_behind> start(int fd);

  ~write_behind();  // waits for what was given
  write_behind(const write_behind &) = delete;
  write_behind &operator=(const write_behind &) = delete;

  // Queues buf[at..at+n) (buf.size() <= kMaxPiece) and puts a free buffer
  // of buf's size in its place. False with errno once a write has failed.
  bool give(std::vector<char> &buf, size_t at, size_t n);

  // Returns once all that was given is written. False with errno once a
  // write has failed.
  bool flush();

 private:
  struct piece {
    std::vector<char> data;
    size_t at, n;
  };

  explicit write_behind(int fd);
  void run();
  bool failed();  // m_ held
  void wake();    // m_ held: the thread, if it waits for bytes

  const int fd_;
  std::mutex m_;
  std::condition_variable work_;        // the thread waits for bytes
  std::condition_variable done_;        // the producer waits for room, a flush
  std::deque<piece> queue_;             // given, not yet taken by the thread
  std::deque<std::vector<char>> free_;  // written, in that order, for give()
  size_t queued_ = 0;                   // bytes in queue_
  std::chrono::steady_clock::time_point
      first_;             // when the first piece of queue_ came
  size_t held_ = 0;       // size of the buffers given, not yet written
  bool waiting_ = false;  // the thread waits for bytes
  bool asleep_ = false;   // ... and for as long as none come
  bool woken_ = false;    // ... and has been woken
  bool producer_waits_ = false;
  bool urgent_ = false;  // write what is queued now (for flush())
  bool stop_ = false;
  int error_ = 0;  // errno of the failed write
  std::thread thread_;
};

}  // namespace icvconv

#endif  // ICVCONV_WRITE_BEHIND_H
