// The Unicode to euc16 lookup of the modules that read UTF-32, as the
// conversion loop calls it.
#include "utf32_input/ucs2_to_euc16.h"
#include "internal.h"

extern "C" uint16_t _vok_ucs2_to_euc16(uint16_t code) {
  return vok::ucs2_to_euc16(code);
}
