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

 private:
  module_stage() = default;
  step call(icvh_t cd, const char *in, size_t n, char *out, size_t room,
            bool end, unsigned long long *skipped = nullptr) const;
  void feed_mark(icvh_t cd) const;
  size_t illegal_length(const unsigned char *p, size_t n) const;
  size_t unit_width() const;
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
};

}  // namespace icvconv

#endif  // ICVCONV_MODULE_STAGE_H
