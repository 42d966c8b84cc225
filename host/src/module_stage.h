// A conversion module, loaded through libicvhost, as a pipeline stage.
#ifndef ICVCONV_MODULE_STAGE_H
#define ICVCONV_MODULE_STAGE_H

#include <iconv.h>

#include <memory>
#include <string>
#include <vector>

#include "icvhost.h"
#include "offset_tracker.h"
#include "stage.h"

namespace icvconv {

class module_stage final : public stage {
 public:
  // Opens the module for from -> to with the behaviour word. `fail_unmappable`:
  // a character without a code stops the conversion (the module is then run
  // with transliteration off and found exactly by the twin). `in_charset`:
  // the system iconv's name for the module's input, used to write the
  // host's own text (empty when the host writes none). nullptr with the
  // loader's message in *why.
  static std::unique_ptr<module_stage> open(const std::string &to,
                                            const std::string &from,
                                            int behavior, bool fail_unmappable,
                                            const std::string &in_charset,
                                            std::string *why);
  ~module_stage() override;

  step convert(const char *in, size_t n, char *out, size_t room,
               bool end) override;
  step finish(char *out, size_t room) override;
  step literal(const std::string &text, char *out, size_t room) override;
  void restart() override;
  size_t hold_back(const char *in, size_t n) const override;
  uint64_t input_offset(uint64_t out_pos) override;
  void settle(uint64_t out_pos) override;
  void cut(uint64_t out_pos) override;
  void track() override;
  unsigned long long irreversible() const override;
  std::string name() const override;

  // The module's input is UTF-32 in a byte order the host knows from the
  // name of the input (big_endian or not): each stream is read behind a
  // byte-order mark of the host's own, fed to the module before the first
  // byte, so a U+FEFF that begins the input is a character.
  void lead_mark(bool big_endian);

  // Illegal input bytes omitted under --illegal=discard (counted where the
  // host knows the module's illegal units: UTF-8 and four-byte units).
  unsigned long long omitted() const override { return omitted_; }

  // Whether the module writes Unicode (UTF-8 or UTF-32), whose replacement
  // character is U+FFFD.
  bool writes_unicode() const;
  // The stage after this one has no code for U+FFFD: the replacements the
  // host writes for this module are '?', which it carries on uncounted.
  void replace_with_question_mark();
  // The stage in front writes Unicode and has counted each U+FFFD it
  // wrote: a U+FFFD this module replaces again is not counted twice.
  void discount_replacements() { discounts_ = true; }

 private:
  module_stage() = default;
  step call(icvh_t cd, const char *in, size_t n, char *out, size_t room,
            bool end, unsigned long long *skipped = nullptr,
            std::vector<size_t> *replaced = nullptr) const;
  bool put_replacements(size_t k, char *out, size_t room, step *s,
                        std::vector<size_t> *replaced) const;
  void feed_mark(icvh_t cd) const;
  size_t illegal_length(const unsigned char *p, size_t n) const;
  size_t unit_width() const;
  bool to_is(const char *name) const;
  bool reads_utf8() const;
  size_t cut_tail(const unsigned char *p, size_t n) const;
  step find_unmappable(const char *in, size_t n, bool end,
                       unsigned long long *kept);

  std::string to_, from_, in_charset_;
  int behavior_ = 0;
  bool fail_unmappable_ = false;
  // Under fail_unmappable, the policy also replaces illegal input and counts
  // that: only a count that moves with nothing written is a character
  // without a code.
  bool replaces_illegal_ = false;
  icvh_t cd_ = reinterpret_cast<icvh_t>(-1);
  icvh_t twin_ = reinterpret_cast<icvh_t>(-1);
  icvh_t plain_ = reinterpret_cast<icvh_t>(-1);  // no restore, for literals
  std::unique_ptr<offset_tracker> tracker_;
  std::vector<char> scratch_;
  unsigned long long after_stop_ = 0;  // counted by cd_ past a stop
  // The host steps over illegal input itself (the module is opened without
  // CONV_ILLEGAL_DISCARD), so that it can count what it omits.
  bool skips_illegal_ = false;
  unsigned long long omitted_ = 0;
  int mark_ = 0;  // the host's mark: 0 none, 1 little-endian, 2 big-endian
  // The host replaces illegal and cut input itself, with the module opened
  // without CONV_REPLACE_INVALID, for two kinds of module:
  // - one that writes Unicode, asked also to handle characters without a
  //   code by a policy: it would treat its own U+FFFD as such a character
  //   (drop it, write it in hex or count it as unmappable);
  // - one that reads bytes (UTF-8, a locale's bytes): it would replace a
  //   prefix at the end of each call once, as a character cut short, where
  //   the stream goes on with a byte that makes it ill-formed, one
  //   replacement per byte; without the bit it leaves such a prefix for
  //   the next call.
  // The host writes one replacement for each illegal byte (unless the
  // illegal policy is another) and one for a character cut at the end.
  bool host_replaces_ = false;
  bool host_replaces_illegal_ = false;
  std::string replacement_;  // one, in the module's output form
  // The host's replacements: counted for good, and the output positions
  // of those the next stage has not taken yet (cut when it stops).
  unsigned long long replaced_ = 0;
  std::vector<uint64_t> replaced_at_;
  std::vector<size_t> replaced_scratch_;  // one call's, kept for its room
  uint64_t written_ = 0;                  // output stream bytes so far
  bool discounts_ = false;                // see discount_replacements()
  unsigned long long discounted_ = 0;
};

}  // namespace icvconv

#endif  // ICVCONV_MODULE_STAGE_H
