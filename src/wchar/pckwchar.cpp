// __get_pckwchar: PCK code -> pckwchar, shared with the module's own mapping.
#include <cstdint>

#include "module/pck_map.h"
#include "vok_iconv.h"

extern "C" uint32_t __get_pckwchar(unsigned int type, int byte1, int byte2) {
  return vok::pckwchar(type, byte1, byte2);
}
