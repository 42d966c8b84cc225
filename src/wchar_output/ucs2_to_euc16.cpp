// The Unicode to euc16 lookup of the modules that write wide characters from
// Unicode, as their conversion loops call it.
#include "wchar_output/ucs2_to_euc16.h"
#include "internal.h"

extern "C" uint16_t _vok_ucs2_to_euc16(uint16_t code) {
  return vok::ucs2_to_euc16(code);
}
