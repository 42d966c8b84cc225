// Defaults of the stage interface.
#include "stage.h"

#include <errno.h>

namespace icvconv {

// Fallbacks for a stage that overrides none of them: host text fails with ENOTSUP, no input is
// held back, a cut does nothing.
step stage::literal(const std::string &, char *, size_t) {
  step s;
  s.why = stop::kFailed;
  s.errnum = ENOTSUP;
  return s;
}

size_t stage::hold_back(const char *, size_t) const { return 0; }

void stage::cut(uint64_t) {}

std::string stage::name() const { return "the conversion"; }

}  // namespace icvconv
