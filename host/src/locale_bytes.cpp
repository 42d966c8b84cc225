// The cut tail of the locales' byte forms (see locale_bytes.h), by the
// byte rules of the modules' own code in the internal library.
#include "locale_bytes.h"

#include <strings.h>

#include "wchar/euc_bytes.h"
#include "wchar/pck_unit.h"

namespace icvconv {
namespace {

// A PCK lead byte is also a trail byte, and every other byte ends a
// character (as a single byte, a trail byte, or an illegal byte read
// afresh). So the lead bytes after the last other byte pair up, and an odd
// one at the end is cut.
size_t pck_cut(const unsigned char *p, size_t n) {
  size_t leads = 0;
  while (leads < n && vok::is_sjis_lead(p[n - 1 - leads])) ++leads;
  return leads % 2;
}

// An EUC-JP byte that is neither SS2, SS3 nor a graphic byte ends a
// character (code set 0, or an illegal byte read afresh); from the last one
// the rest is read forward as the module reads it: a character, or the
// longest prefix of one as an ill-formed sequence, the byte that ended it
// read afresh.
size_t euc_cut(const unsigned char *p, size_t n) {
  auto cont = [](unsigned char b) {
    return b == vok::kEucSs2 || b == vok::kEucSs3 || vok::is_euc_graphic(b);
  };
  size_t i = n;
  while (i > 0 && cont(p[i - 1])) --i;
  while (i < n) {
    const size_t len = vok::euc_length(p[i]);
    size_t k = 1;
    while (k < len && i + k < n && vok::is_euc_graphic(p[i + k])) ++k;
    if (k < len && i + k == n) return k;
    i += k;
  }
  return 0;
}

}  // namespace

bool locale_cut_tail(const std::string &form, const unsigned char *p, size_t n,
                     size_t *cut) {
  if (strcasecmp(form.c_str(), "PCK") == 0) {
    *cut = pck_cut(p, n);
  } else if (strcasecmp(form.c_str(), "eucJP") == 0) {
    *cut = euc_cut(p, n);
  } else {
    return false;
  }
  return true;
}

}  // namespace icvconv
