// Exact input offsets for positions in a stage's output stream.
//
// A stage converts in large calls, so one call's output does not tell
// which input byte each output character came from. The tracker keeps a
// second converter (the twin) in the state the stage had before its last
// call, with that call's input still at hand; a position in the output is
// then found by running the twin over the same input with exactly that
// much output room: a converter writes whole characters, so the input it
// takes is the input of those characters. Once the next stage has taken
// the output, the twin catches up and records a boundary for every
// character left untaken. Memory: the boundaries of the untaken tail only.
#ifndef ICVCONV_OFFSET_TRACKER_H
#define ICVCONV_OFFSET_TRACKER_H

#include <functional>
#include <utility>
#include <vector>

#include "stage.h"

namespace icvconv {

class offset_tracker {
 public:
  // Runs the twin: same contract as stage::convert.
  using runner = std::function<step(const char *in, size_t n, char *out,
                                    size_t room, bool end)>;

  explicit offset_tracker(runner twin) : twin_(std::move(twin)) {}

  // The input may hold escape sequences, which write nothing and belong to
  // the character after them (the system's ISO-2022 decoders).
  void escapes() { escapes_ = true; }

  // A new stream; the twin has been reset by the owner.
  void restart();

  // The stage's own converter was given in[0..given), took in[0..used) and
  // wrote `made` bytes. The input must stay in place until the next
  // settle().
  void took(const char *in, size_t given, size_t used, size_t made, bool end);

  // The stage wrote `made` bytes of its own text, taking no input.
  void wrote(size_t made);

  // Brings the twin up to what the stage's converter took, so that the
  // owner may run it from there.
  void catch_up();

  // The owner ran the twin itself over one character from where catch_up()
  // left it (or the last stepped() call): it took `used` bytes and wrote
  // `made`, and so did the stage's converter.
  void stepped(size_t used, size_t made);

  uint64_t input_offset(uint64_t out_pos);
  void settle(uint64_t out_pos);

 private:
  void replay(size_t room);
  void advance(uint64_t target);
  void pass_escapes();
  void mark();

  runner twin_;
  uint64_t in_total_ = 0, out_total_ = 0;  // the stage's converter
  uint64_t twin_in_ = 0, twin_out_ = 0;    // the twin
  const char *pending_ = nullptr;          // input the twin has not run
  size_t pending_len_ = 0;
  bool pending_end_ = false;
  bool escapes_ = false;
  std::vector<std::pair<uint64_t, uint64_t>> marks_;  // (out, in)
  std::vector<char> scratch_;
};

}  // namespace icvconv

#endif  // ICVCONV_OFFSET_TRACKER_H
