// The generic pump of icvconv: reads a stream, moves its bytes through the
// stages in order and hands the last stage's output to the sink.
//
// Each stage has one input buffer and writes into the next stage's; the
// buffers have a fixed size, so memory is bounded whatever the input. A
// stage that runs out of room (kFull) has its output drained through the
// rest of the chain before it goes on; an incomplete character at the end
// of a buffer stays there until more input comes. An error is reported
// with the byte offset, in the original input, of the character that
// caused it: each earlier stage turns a position in its output into one in
// its input.
#ifndef ICVCONV_PUMP_H
#define ICVCONV_PUMP_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "output.h"
#include "progress.h"
#include "stage.h"

namespace icvconv {

enum exit_status { kOk = 0, kConvError = 1, kFatal = 2 };

class pump {
 public:
  pump(std::vector<std::unique_ptr<stage>> stages, size_t bufsize, output &out,
       progress &prog, bool silent);

  // Converts one input stream (a file or standard input) to the sink; when
  // it returns, all its output is written (or the failure reported).
  exit_status convert(int fd, const std::string &name);

  // Replacements made by all stages.
  unsigned long long irreversible() const;

  // Illegal input bytes all stages omitted under the discard policy.
  unsigned long long omitted() const;

  // Input offset of the last error reported (also under `silent`).
  uint64_t error_offset() const { return error_offset_; }

  // Bytes held by the buffers between the stages (they grow only for a
  // stage that cannot write even into an empty one).
  size_t buffer_bytes() const;

 private:
  enum class mode { kMore, kCut, kEnd };
  struct buffer {
    std::vector<char> data;
    size_t begin = 0, end = 0;
    size_t held() const { return end - begin; }
    size_t room() const { return data.size() - end; }
    void compact();
  };

  exit_status push(size_t k, mode m);
  exit_status drain(size_t k, mode m, bool urgent);
  exit_status put_literal(size_t k, const std::string &text);
  exit_status fail(size_t k, const step &s);
  bool grow(buffer &b);
  bool again(buffer &out, size_t held, bool moved);
  // The offset in the original input of position `pos` of stage k's input
  // stream, where stage k stopped; the stages before it are cut there.
  uint64_t stop_offset(size_t k, uint64_t pos);

  std::vector<std::unique_ptr<stage>> stages_;
  std::vector<buffer> bufs_;     // bufs_[k]: input of stage k; last: sink
  std::vector<uint64_t> taken_;  // input stream bytes taken by stage k
  std::vector<uint64_t> made_;   // output stream bytes made by stage k
  output &out_;
  progress &prog_;
  std::string name_;
  size_t read_size_ = 0;
  bool silent_;
  uint64_t error_offset_ = 0;
};

}  // namespace icvconv

#endif  // ICVCONV_PUMP_H
