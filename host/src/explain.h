// icvconv --explain: one line per input unit saying what the module's code
// makes of it and what the loaded module wrote for it.
#ifndef ICVCONV_EXPLAIN_H
#define ICVCONV_EXPLAIN_H

#include <memory>
#include <string>

#include "icvhost.h"
#include "stage.h"

namespace icvconv {

// What every explain view shares: the loaded module it runs each piece of
// input through alone (closed with the view), and no offsets to keep, since
// the view writes lines about the input rather than a converted stream.
class module_view : public stage {
 public:
  explicit module_view(icvh_t cd) : cd_(cd) {}
  ~module_view() override { icvh_close(cd_); }
  step finish(char *, size_t) override { return step(); }
  void restart() override {
    icvh_iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  }
  uint64_t input_offset(uint64_t) override { return 0; }
  void settle(uint64_t) override {}
  void track() override {}
  unsigned long long irreversible() const override {
    return icvh_irreversible(cd_);
  }

 protected:
  icvh_t cd_;
};

// The same for a module from wchar_t-PCK or wchar_t-eucJP to UTF-8 (in
// explain_wide.cpp); nullptr with *why untouched for any other module.
std::unique_ptr<stage> make_wide_explain_stage(const std::string &to,
                                               const std::string &from,
                                               int behavior, std::string *why);

// The same for a module from a locale's bytes (PCK, eucJP) to its wide
// characters (in explain_bytes.cpp); nullptr with *why untouched for any
// other module.
std::unique_ptr<stage> make_bytes_explain_stage(const std::string &to,
                                                const std::string &from,
                                                int behavior, std::string *why);

// A stage in place of the module stage; the module's input must be UTF-32
// (or one of the wide-character forms, below).
// host_mark: the stage before writes a byte-order mark of its own first in
// each stream (iconv_stage_options::lead_mark), which gets no line.
std::unique_ptr<stage> make_explain_stage(const std::string &to,
                                          const std::string &from, int behavior,
                                          bool host_mark, std::string *why);

}  // namespace icvconv

#endif  // ICVCONV_EXPLAIN_H
