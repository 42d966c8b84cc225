// Opening and resetting a descriptor of a conversion between a Japanese
// locale's bytes and its wide characters, either way; part of the own unit
// of each such module. Neither side has a byte order or a shift state, so
// the byte-order fields only keep the values every reset gives them; the
// replacement character is '?' in both forms (the byte 0x3F, and the wide
// character 0x3F of both locales).
#include "internal.h"

extern "C" {

void _icv_reset_unicode(icv_state *cd) {
  cd->little_endian = 1;
  cd->bom_checked = 0;
  cd->replacement_char = '?';
}

void *_icv_open_attr(int behavior, void * /*ignored*/) {
  icv_state *cd = __icv_open_attr(behavior);
  if (cd == reinterpret_cast<icv_state *>(-1)) return cd;
  _icv_reset_unicode(cd);
  return cd;
}

}  // extern "C"
