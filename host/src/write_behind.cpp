// The writer thread behind icvconv's output: a queue of given buffers,
// written in batches, and the written buffers kept for reuse.
#include "write_behind.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace icvconv {

namespace {

// The thread writes once this much is queued ...
constexpr size_t kBatch = size_t{1} << 20;
// ... or this long after the first of the queued buffers came.
constexpr std::chrono::milliseconds kDelay{1};
// give() waits while buffers of this size in all are given and not yet
// written: the memory the thread holds.
constexpr size_t kLimit = size_t{1} << 22;

// Writes all the pieces in order; 0, or the errno of the failed write.
template <typename Pieces>
int write_pieces(int fd, const Pieces &pieces) {
  std::vector<struct iovec> iov;
  iov.reserve(pieces.size());
  for (const auto &p : pieces)
    if (p.n > 0) iov.push_back({const_cast<char *>(p.data.data() + p.at), p.n});
  size_t i = 0;
  while (i < iov.size()) {
    int count = static_cast<int>(std::min<size_t>(iov.size() - i, IOV_MAX));
    ssize_t w = ::writev(fd, &iov[i], count);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Past the pieces written whole, into the one written in part.
    size_t done = static_cast<size_t>(w);
    while (i < iov.size() && done >= iov[i].iov_len) done -= iov[i++].iov_len;
    if (done > 0) {
      iov[i].iov_base = static_cast<char *>(iov[i].iov_base) + done;
      iov[i].iov_len -= done;
    }
  }
  return 0;
}

// All signals but those a write or a fault raises in the thread itself.
sigset_t outside_signals() {
  sigset_t set;
  sigfillset(&set);
  for (int sig : {SIGPIPE, SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
                  SIGSYS, SIGABRT})
    sigdelset(&set, sig);
  return set;
}

}  // namespace

std::unique_ptr<write_behind> write_behind::start(int fd) {
  try {
    return std::unique_ptr<write_behind>(new write_behind(fd));
  } catch (const std::system_error &) {
  }
  return nullptr;
}

write_behind::write_behind(int fd) : fd_(fd) {
  // The thread takes the signal mask of the one that creates it.
  sigset_t block = outside_signals(), before;
  pthread_sigmask(SIG_BLOCK, &block, &before);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

write_behind::~write_behind() {
  flush();
  {
    std::lock_guard<std::mutex> l(m_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

bool write_behind::failed() {
  if (error_ == 0) return false;
  errno = error_;
  return true;
}

void write_behind::wake() {
  // One wake-up per wait: each costs a switch to the other thread.
  if (!waiting_ || woken_) return;
  woken_ = true;
  work_.notify_one();
}

bool write_behind::give(std::vector<char> &buf, size_t at, size_t n) {
  const size_t size = buf.size();
  std::vector<char> next;
  {
    std::unique_lock<std::mutex> l(m_);
    if (n == 0) return !failed();
    if (held_ > 0 && held_ + size > kLimit) {
      producer_waits_ = true;
      wake();
      done_.wait(l, [&] { return held_ + size <= kLimit || error_ != 0; });
      producer_waits_ = false;
    }
    if (failed()) return false;
    if (!free_.empty()) {
      // The buffer written longest ago: the thread's core read the latest
      // ones, and writing into those first draws their lines back from its
      // cache (some 10 ms of processor time over 64 MiB).
      next = std::move(free_.front());
      free_.pop_front();
    }
    if (queue_.empty()) first_ = std::chrono::steady_clock::now();
    queue_.push_back({std::move(buf), at, n});
    queued_ += n;
    held_ += size;
    if (asleep_ || queued_ >= kBatch) wake();
  }
  // Only the first rounds allocate: then as many buffers circulate as the
  // limit lets be given.
  next.resize(size);
  buf = std::move(next);
  return true;
}

bool write_behind::flush() {
  std::unique_lock<std::mutex> l(m_);
  if (held_ > 0) {
    urgent_ = true;
    wake();
  }
  producer_waits_ = true;
  done_.wait(l, [this] { return held_ == 0 || error_ != 0; });
  producer_waits_ = false;
  return !failed();
}

void write_behind::run() {
  std::unique_lock<std::mutex> l(m_);
  std::deque<piece> batch;
  for (;;) {
    waiting_ = true;
    woken_ = false;
    // After a write more bytes are likely to come soon: a moment's wait
    // takes them without the producer waking the thread.
    if (queue_.empty() && !stop_)
      work_.wait_for(l, kDelay,
                     [this] { return queued_ >= kBatch || urgent_ || stop_; });
    if (queue_.empty()) {
      if (stop_) return;
      asleep_ = true;
      work_.wait(l, [this] { return !queue_.empty() || stop_; });
      asleep_ = false;
      woken_ = false;
    }
    if (queued_ < kBatch && !urgent_ && !stop_)
      work_.wait_until(l, first_ + kDelay, [this] {
        return queued_ >= kBatch || urgent_ || stop_;
      });
    waiting_ = false;
    if (queue_.empty()) continue;
    batch.swap(queue_);
    queued_ = 0;
    urgent_ = false;
    l.unlock();
    int e = write_pieces(fd_, batch);
    l.lock();
    for (auto &p : batch) {
      held_ -= p.data.size();
      free_.push_back(std::move(p.data));
    }
    batch.clear();
    if (e != 0) {
      // Nothing after a failed write is written.
      error_ = e;
      queue_.clear();
      queued_ = held_ = 0;
      done_.notify_one();
      work_.wait(l, [this] { return stop_; });
      return;
    }
    if (producer_waits_) done_.notify_one();
  }
}

}  // namespace icvconv
