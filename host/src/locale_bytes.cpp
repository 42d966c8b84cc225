// The locales' byte forms as the host names them (see locale_bytes.h).
#include "locale_bytes.h"

#include <strings.h>

namespace icvconv {

bool locale_bytes_form(const std::string &form) {
  return strcasecmp(form.c_str(), "PCK") == 0 ||
         strcasecmp(form.c_str(), "eucJP") == 0;
}

}  // namespace icvconv
