// A pipeline stage through the system's iconv(3): the decoder in front of a
// module (FROM -> the module's input encoding) or the encoder after it (the
// module's output encoding -> TO).
#ifndef ICVCONV_ICONV_STAGE_H
#define ICVCONV_ICONV_STAGE_H

#include <iconv.h>

#include <memory>
#include <string>
#include <vector>

#include "offset_tracker.h"
#include "stage.h"

namespace icvconv {

// What the stage does with input it cannot convert. For the decoder that is
// input illegal in FROM; for the encoder, a character without a code in TO.
enum class bad_input { kFail, kDiscard, kHex, kReplace };

struct iconv_stage_options {
  bad_input policy = bad_input::kFail;
  char hex_tag[3] = "IL";            // first two letters of a hex notation
  bool replace_incomplete = false;   // a cut character at the end becomes ?
  bool notation_as_literal = false;  // hand notations to the next stage
  bool unmappable = false;           // failures are reported as kUnmappable
  // Each stream starts with a UTF-32LE byte-order mark: the next stage
  // then reads the order from it, and a U+FEFF of the input that follows is
  // a character, never taken for a mark.
  bool lead_mark = false;
};

class iconv_stage final : public stage {
 public:
  // Opens to <- from; nullptr with errno when the system iconv cannot.
  static std::unique_ptr<iconv_stage> open(const std::string &to,
                                           const std::string &from,
                                           const iconv_stage_options &opt);
  ~iconv_stage() override;

  step convert(const char *in, size_t n, char *out, size_t room,
               bool end) override;
  step finish(char *out, size_t room) override;
  void restart() override;
  size_t hold_back(const char *in, size_t n) const override;
  uint64_t input_offset(uint64_t out_pos) override;
  void settle(uint64_t out_pos) override;
  void track() override;
  void cut(uint64_t out_pos) override;
  unsigned long long irreversible() const override {
    return count_ + counted_at_.size();
  }
  // Illegal bytes skipped under the discard policy.
  unsigned long long omitted() const override { return omitted_; }
  // The stage in front is a module that writes UTF-8 and has counted each
  // U+FFFD it wrote for a character it replaced: where TO has no code for
  // U+FFFD, the encoder writes '?' for it, uncounted, whatever its policy.
  void takes_replacements() { takes_replacements_ = true; }
  std::string name() const override {
    return "the system iconv from " + from_ + " to " + to_;
  }

 private:
  iconv_stage(const std::string &to, const std::string &from,
              const iconv_stage_options &opt);
  step run(iconv_t cd, const char *in, size_t n, char *out, size_t room,
           bool end, bool counted);
  bool put_text(iconv_t cd, const char *text, char *out, size_t room,
                size_t *made);
  size_t char_length(const char *in, size_t n);

  std::string to_, from_;
  iconv_stage_options opt_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  iconv_t twin_ = reinterpret_cast<iconv_t>(-1);
  iconv_t ascii_ = reinterpret_cast<iconv_t>(-1);    // ASCII -> from/to
  iconv_t measure_ = reinterpret_cast<iconv_t>(-1);  // from -> UTF-32LE
  std::unique_ptr<offset_tracker> tracker_;
  unsigned long long count_ = 0;      // replacements taken by the next stage
  unsigned long long omitted_ = 0;    // illegal bytes skipped (discard)
  std::vector<uint64_t> counted_at_;  // output positions of the others
  uint64_t written_ = 0;              // output stream bytes so far
  uint64_t base_ = 0;                 // written_ where run()'s output starts
  bool mark_due_ = false;             // the lead mark is still to be written
  bool base64_runs_ = false;          // the decoder reads UTF-7
  bool takes_replacements_ = false;   // see takes_replacements()
  std::string cached_text_, cached_;  // the decoder's last text, written
};

}  // namespace icvconv

#endif  // ICVCONV_ICONV_STAGE_H
