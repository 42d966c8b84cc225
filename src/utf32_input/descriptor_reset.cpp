// Opening and resetting a descriptor of a UTF-32 to wide-character
// conversion; part of the own unit of each module that reads UTF-32.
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
  // The output is wide characters of a Japanese locale, where '?' stands for
  // what cannot be converted; the reset's U+FFFD has no code there.
  cd->replacement_char = '?';
  return cd;
}

}  // extern "C"
