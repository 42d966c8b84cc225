// Opening and resetting a descriptor of a wide-character to UTF-8
// conversion; part of the own unit of each module that writes UTF-8.
#include "internal.h"

extern "C" {

// The input is always least significant byte first, so the byte-order
// fields are only kept at the values every reset gives them; the
// replacement character is U+FFFD, which the UTF-8 writer counts.
void _icv_reset_unicode(icv_state *cd) {
  cd->little_endian = 1;
  cd->bom_checked = 0;
  cd->replacement_char = 0xFFFD;
}

void *_icv_open_attr(int behavior, void * /*ignored*/) {
  icv_state *cd = __icv_open_attr(behavior);
  if (cd == reinterpret_cast<icv_state *>(-1)) return cd;
  _icv_reset_unicode(cd);
  return cd;
}

}  // extern "C"
