// One step of the icvconv pipeline: a converter from one byte stream to
// another, driven by the pump (pump.h).
#ifndef ICVCONV_STAGE_H
#define ICVCONV_STAGE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace icvconv {

// Why a call stopped. kDone: the input given was taken (all of it, or all
// but an incomplete character when more input follows).
enum class stop {
  kDone,
  kFull,        // the output has no room for the next piece
  kIncomplete,  // a character is cut at the end of the whole input
  kIllegal,     // input that cannot be converted, no policy for it
  kUnmappable,  // a character without a code, under --unmappable=fail
  kLiteral,     // the host's own text must follow (see step::literal)
  kNoProgress,  // the converter took and wrote nothing, for no known reason
  kFailed,      // any other failure; errnum tells
};

struct step {
  size_t used = 0;  // input bytes taken
  size_t made = 0;  // output bytes written
  stop why = stop::kDone;
  int errnum = 0;       // for kFailed
  std::string literal;  // kLiteral: ASCII text to write after `used` bytes
};

// A stage converts its input stream into its output stream. The pump calls
// convert() with whatever input it has and whatever room is left; a stage
// never writes past `room`. Positions in the streams count bytes from the
// start of the current file.
class stage {
 public:
  virtual ~stage() = default;

  // The encoding the stage reads, to name a character in messages.
  std::string input_name;

  // Converts in[0..n) into out[0..room). `end`: nothing follows in[n).
  virtual step convert(const char *in, size_t n, char *out, size_t room,
                       bool end) = 0;

  // Writes what ends the output stream (a shift back to the initial state).
  virtual step finish(char *out, size_t room) = 0;

  // Writes ASCII text made by the host as plain characters, never taken as
  // anything the stage would interpret (such as a hex notation).
  virtual step literal(const std::string &text, char *out, size_t room);

  // Starts a new stream (the next file).
  virtual void restart() = 0;

  // How many bytes at the end of in[0..n) to keep back while more input
  // follows, because they may start something that must be seen whole.
  virtual size_t hold_back(const char *in, size_t n) const;

  // Offset in this stage's input stream of the character that produced the
  // output stream position `out_pos`. Only valid when tracking is on, and
  // for positions at or after the last settle().
  virtual uint64_t input_offset(uint64_t out_pos) = 0;

  // The stage after this one has taken the output stream up to `out_pos`.
  virtual void settle(uint64_t out_pos) = 0;

  // Keep what input_offset() needs (costs a second pass over the input).
  virtual void track() = 0;

  // Replacements this stage made since it was created.
  virtual unsigned long long irreversible() const = 0;
};

}  // namespace icvconv

#endif  // ICVCONV_STAGE_H
