// Opening and resetting a descriptor of the UTF-32 to PCK wide-character
// conversion.
#include "internal.h"

extern "C" {

void _icv_reset_unicode(icv_state *cd) {
  cd->little_endian = 1;
  cd->bom_checked = 0;
  cd->replacement_char = 0xFFFD;
}

void *_icv_open_attr(int behavior, void * /*ignored*/) {
  icv_state *cd = __icv_open_attr(behavior);
  if (cd == reinterpret_cast<icv_state *>(-1)) return cd;
  _icv_reset_unicode(cd);
  // The output is PCK wide characters, where '?' stands for what cannot be
  // converted; the reset's U+FFFD has no PCK code.
  cd->replacement_char = '?';
  return cd;
}

}  // extern "C"
