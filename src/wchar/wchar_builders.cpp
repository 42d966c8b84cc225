// The exported builders of the two wide-character forms, over the same
// constexpr definitions the modules' mappings use.
#include <cstdint>

#include "vok_iconv.h"
#include "wchar/eucwchar.h"
#include "wchar/pckwchar.h"

extern "C" {

uint32_t __get_pckwchar(unsigned int type, int byte1, int byte2) {
  return vok::pckwchar(type, byte1, byte2);
}

uint32_t __get_eucwchar(int codeset, int byte1, int byte2) {
  return vok::eucwchar(codeset, byte1, byte2);
}

}  // extern "C"
