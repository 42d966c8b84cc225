// icvconv --explain: one line per input unit saying what the module's code
// makes of it and what the loaded module wrote for it.
#ifndef ICVCONV_EXPLAIN_H
#define ICVCONV_EXPLAIN_H

#include <memory>
#include <string>

#include "stage.h"

namespace icvconv {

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
