// icvconv --explain: one line per input unit saying what the module's code
// makes of it and what the loaded module wrote for it.
#ifndef ICVCONV_EXPLAIN_H
#define ICVCONV_EXPLAIN_H

#include <memory>
#include <string>

#include "stage.h"

namespace icvconv {

// A stage in place of the module stage; the module's input must be UTF-32.
std::unique_ptr<stage> make_explain_stage(const std::string &to,
                                          const std::string &from, int behavior,
                                          std::string *why);

}  // namespace icvconv

#endif  // ICVCONV_EXPLAIN_H
