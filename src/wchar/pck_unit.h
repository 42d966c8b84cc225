// Decoding of one PCK wide-character unit: the rule of __read_pckwchar,
// shared with the fast path of the wchar_t-PCK to UTF-8 module so that both
// accept exactly the same units.
#ifndef VOK_WCHAR_PCK_UNIT_H
#define VOK_WCHAR_PCK_UNIT_H

#include <cstdint>

#include "vok_pckwchar.h"

namespace vok {

inline constexpr int kPckIllegal = -1;

constexpr bool is_sjis_lead(uint32_t v) {
  return (v >= 0x81u && v <= 0x9Fu) || (v >= 0xE0u && v <= 0xFCu);
}
constexpr bool is_sjis_trail(uint32_t v) {
  return (v >= 0x40u && v <= 0x7Eu) || (v >= 0x80u && v <= 0xFCu);
}

// The Shift_JIS code of a PCK wide character, or kPckIllegal: single bytes
// 0x00-0x7F and 0xA1-0xDF as they are, two-byte values back to their code
// when its trail byte is legal.
constexpr int pck_unit_to_sjis(uint32_t unit) {
  if (unit <= 0x7Fu) return static_cast<int>(unit);
  if (unit >= 0xA1u && unit <= 0xDFu) return static_cast<int>(unit);
  if (unit < VOK_PCKWCHAR_TWO_BYTE_FIRST || unit > VOK_PCKWCHAR_LAST) {
    return kPckIllegal;
  }
  const uint32_t sj = vok_pckwchar_to_sjis(unit);
  if (!is_sjis_lead(sj >> 8) || !is_sjis_trail(sj & 0xFFu)) return kPckIllegal;
  return static_cast<int>(sj);
}

}  // namespace vok

#endif  // VOK_WCHAR_PCK_UNIT_H
