// Opening and resetting a descriptor, the same for every module of the
// family: byte order as before the first unit and the replacement character
// of the module's output room (kReplacementChar). Kept apart from the
// allocation in descriptor.cpp, so that the allocation stays one call of
// malloc that a host can interpose, whatever the compiler inlines.
#include "internal.h"

extern "C" {

void _icv_reset_unicode(icv_state *cd) {
  cd->little_endian = 1;
  cd->bom_checked = 0;
  cd->replacement_char = vok::kReplacementChar;
}

void *_icv_open_attr(int behavior, void * /*ignored*/) {
  icv_state *cd = __icv_open_attr(behavior);
  if (cd == reinterpret_cast<icv_state *>(-1)) return cd;
  _icv_reset_unicode(cd);
  return cd;
}

}  // extern "C"
