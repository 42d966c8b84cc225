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

 private:
  module_stage() = default;
  static step call(icvh_t cd, const char *in, size_t n, char *out, size_t room,
                   bool end);
  size_t unit_width() const;
  size_t cut_tail(const unsigned char *p, size_t n) const;
  step find_unmappable(icvh_t cd, const char *in, size_t n, bool end,
                       bool silent_only);
  void sync_probe(const char *in, size_t n, bool end);

  std::string to_, from_, in_charset_;
  int behavior_ = 0;
  bool fail_unmappable_ = false;
  icvh_t cd_ = reinterpret_cast<icvh_t>(-1);
  icvh_t twin_ = reinterpret_cast<icvh_t>(-1);
  icvh_t plain_ = reinterpret_cast<icvh_t>(-1);  // no restore, for literals
  // Under fail_unmappable with a policy that replaces illegal input (and
  // counts it), a third descriptor run over the same input tells the two
  // apart: only a character without a code is counted with nothing written.
  icvh_t probe_ = reinterpret_cast<icvh_t>(-1);
  std::unique_ptr<offset_tracker> tracker_;
  std::vector<char> scratch_;
};

}  // namespace icvconv

#endif  // ICVCONV_MODULE_STAGE_H
