// Error-handler suffixes of encoding names (see suffixes.h).
#include "suffixes.h"

#include <strings.h>

namespace icvconv {

// Cuts the spec at its first "//" and checks the words after it one by one; a flag already set in
// *s stays set.
bool split_suffixes(const std::string &spec, std::string *name, suffixes *s,
                    std::string *bad) {
  size_t at = spec.find("//");
  if (at == std::string::npos) {
    *name = spec;
    return true;
  }
  // Copied before *name is assigned, which would cut spec too when both are one string.
  std::string rest = spec.substr(at + 2);
  *name = spec.substr(0, at);  // may be spec itself
  size_t i = 0;
  // "TRANSLIT//IGNORE" gives TRANSLIT, an empty word that is skipped, then IGNORE.
  while (i <= rest.size()) {
    size_t j = rest.find_first_of("/,", i);
    if (j == std::string::npos) j = rest.size();
    std::string word = rest.substr(i, j - i);
    if (strcasecmp(word.c_str(), "TRANSLIT") == 0) {
      s->translit = true;
    } else if (strcasecmp(word.c_str(), "IGNORE") == 0) {
      s->ignore = true;
    } else if (!word.empty()) {
      *bad = word;
      return false;
    }
    i = j + 1;
  }
  return true;
}

}  // namespace icvconv
