// Decoding of one EUC wide-character unit: the rule of __read_eucwchar,
// shared with the fast path of the wchar_t-eucJP to UTF-8 module so that
// both accept exactly the same units.
#ifndef VOK_WCHAR_EUC_UNIT_H
#define VOK_WCHAR_EUC_UNIT_H

#include <cstdint>

#include "wchar/eucwchar.h"

namespace vok {

inline constexpr int kEucIllegal = -1;

constexpr bool is_graphic7(uint32_t v) { return v >= 0x21u && v <= 0x7Eu; }

// The euc16 code of an EUC wide character, or kEucIllegal. The unit carries
// three 7-bit fields below the tag: a (bits 14-20), b (7-13), c (0-6).
constexpr int euc_unit_to_euc16(uint32_t unit) {
  const uint32_t a = (unit >> 14) & 0x7Fu;
  const uint32_t b = (unit >> 7) & 0x7Fu;
  const uint32_t c = unit & 0x7Fu;
  switch (unit & kEucTagMask) {
    case 0:
      if (a == 0 && b == 0) return static_cast<int>(c);
      // A single byte 0x80 to 0xFF, set apart from the other codes.
      if (unit >= 0x80u && unit <= 0xFFu)
        return static_cast<int>(0x1000u + unit);
      return kEucIllegal;
    case kEucTagCs1:
      if (a != 0 || !is_graphic7(b) || !is_graphic7(c)) return kEucIllegal;
      return static_cast<int>(((b + 0x80u) << 8) + c + 0x80u);
    case kEucTagCs2:
      if (a != 0 || b != 0 || !is_graphic7(c)) return kEucIllegal;
      return static_cast<int>(c + 0x80u);
    default:  // code set 3
      if (a != 0 || !is_graphic7(b) || !is_graphic7(c)) return kEucIllegal;
      return static_cast<int>(((b + 0x80u) << 8) + c);
  }
}

}  // namespace vok

#endif  // VOK_WCHAR_EUC_UNIT_H
