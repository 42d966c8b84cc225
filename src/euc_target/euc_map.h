// Character mapping of the EUC target: Unicode (BMP) -> euc16 by the same
// two-level table as the PCK target, then the eucwchar by the euc16 code's
// class. Every euc16 code the table holds has
// an eucwchar, so only code points without euc16 (and those from U+10000
// up, which never reach the table) have no code.
#ifndef VOK_EUC_TARGET_EUC_MAP_H
#define VOK_EUC_TARGET_EUC_MAP_H

#include <cstdint>

#include "wchar/eucwchar.h"

namespace vok {

// The eucwchar of an euc16 code other than 0xFFFF, as the Unicode table
// yields it, by its class (the top bits of its two bytes):
//   0x0000-0x007F  (neither bit)      code set 0, the byte;
//   0x00A1-0x00DF  (low byte's bit)   code set 2, half-width katakana;
//   0xA1A1-0xFEFE  (both bits)        code set 1, JIS X 0208 with the NEC
//                                     row 13 and the user-defined rows;
//   0xA121-0xFE7E  (high byte's bit)  code set 3, JIS X 0212 with the IBM
//                                     rows 83 and 84 and the user-defined
//                                     rows.
constexpr uint32_t euc16_to_eucwchar(uint16_t e) {
  const int hi = e >> 8;
  const int lo = e & 0xFF;
  switch (e & 0x8080u) {
    case 0x0000u:
      return eucwchar(0, lo, 0);
    case 0x0080u:
      return eucwchar(2, lo, 0);
    case 0x8080u:
      return eucwchar(1, hi, lo);
    default:
      return eucwchar(3, hi, lo);
  }
}

// Entries of ucs2_to_eucwchar_flat that are not an eucwchar (an eucwchar
// never has bit 30 or 31 set). They play the roles of kFlatNoPck and
// kFlatIllegal in the PCK conversion's flat table.
inline constexpr uint32_t kFlatNoEuc = 0xFFFFFFFEu;
inline constexpr uint32_t kFlatEucIllegal = 0xFFFFFFFFu;

// Flat BMP table for the conversion fast path: entry u is the eucwchar of
// code point u, kFlatNoEuc for a legal code point without euc16 code, or
// kFlatEucIllegal for the values that are not UTF-32 (U+D800..U+DFFF,
// U+FFFE and U+FFFF). 32-bit entries, so a kernel loads the output unit as
// it is; 256 KiB of constant data.
extern const uint32_t ucs2_to_eucwchar_flat[65536];

}  // namespace vok

#endif  // VOK_EUC_TARGET_EUC_MAP_H
