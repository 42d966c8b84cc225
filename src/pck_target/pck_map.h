// Character mapping of the PCK target: Unicode (BMP) -> euc16 -> PCK code
// -> pckwchar. Everything here is constexpr over constant tables, so the
// same code serves every conversion loop with this target and the flat BMP
// table that mapping.cpp computes at compile time.
#ifndef VOK_PCK_TARGET_PCK_MAP_H
#define VOK_PCK_TARGET_PCK_MAP_H

#include <array>
#include <cstdint>

#include "tables/ibmext_kana_tables.h"
#include "tables/jis_tables.h"
#include "wchar/pckwchar.h"
#include "wchar_output/ucs2_to_euc16.h"

namespace vok {

// Marker returned by euc16_to_pckwchar when a JIS X 0212 code has no PCK code
// (lookuptbl gave 0x3F).
inline constexpr uint32_t kNoPckCode = 0xFFFFFFFEu;

// Entries of ucs2_to_pckwchar_flat that are not a pckwchar. Every pckwchar
// is below kFlatUnitLimit, so bit 15 marks both markers and bit 14 only the
// illegal one, and the no-PCK marker less bit 15 is '?', the unit that
// replaces such a character when no policy is asked for: the fast path
// substitutes and counts without telling the markers apart first.
inline constexpr uint16_t kFlatUnitLimit = 0x4000;
inline constexpr uint16_t kFlatNoPck = 0x8000 | 0x3F;
inline constexpr uint16_t kFlatIllegal = 0xFFFF;

// Shift_JIS code of entry i of sjtoibmext.
constexpr uint16_t sjtoibmext_code(unsigned i) {
  return static_cast<uint16_t>(0xFA40u + i + 64u * (i / 192u));
}

namespace detail {

// Reverse index of sjtoibmext over every code with both top bits clear,
// keyed by (row << 7) | column. It holds what a scan of sjtoibmext from
// entry 0 would find first for that code, or 0x3F when nothing matches. The
// 0xFFFF entries are included as 0x7F7F, as a scan would meet them.
constexpr std::array<uint16_t, 0x4000> make_ibmext_reverse() {
  std::array<uint16_t, 0x4000> rev{};
  for (auto &v : rev) v = 0x3F;
  for (unsigned i = 0; i < 576; ++i) {
    const unsigned key = tables::sjtoibmext[i] & 0x7F7Fu;
    const unsigned slot = ((key >> 8) << 7) | (key & 0x7Fu);
    if (rev[slot] == 0x3F) rev[slot] = sjtoibmext_code(i);
  }
  return rev;
}

inline constexpr std::array<uint16_t, 0x4000> ibmext_reverse =
    make_ibmext_reverse();

}  // namespace detail

// JIS X 0212 code (both top bits clear) -> Shift_JIS code of the IBM
// extension block 0xFA40..0xFC4B, or 0x3F when the block lacks the
// character. Same result as a first-match scan of sjtoibmext, in one load.
constexpr uint16_t ibmext_lookup(uint16_t jis212) {
  if (jis212 & 0x8080u) return 0x3F;  // no entry has a top bit once masked
  return detail::ibmext_reverse[((jis212 >> 8) << 7) | (jis212 & 0x7Fu)];
}

// The class table: e is an euc16 code other than 0xFFFF, as the Unicode table
// yields it. Returns the pckwchar for the class (ASCII, half-width katakana,
// JIS X 0208 incl. user rows, numero sign 0xA271 -> 0x8782, JIS X 0212 rows
// below 0x75 via the IBM extension block, JIS X 0212 user rows), or
// kNoPckCode.
constexpr uint32_t euc16_to_pckwchar(uint16_t e) {
  const unsigned row = (e >> 8) & 0x7Fu;
  switch (e & 0x8080u) {
    case 0x0000u:
      return pckwchar(0, e & 0xFF, 0);
    case 0x0080u:
      return pckwchar(1, e & 0xFF, 0);
    case 0x8080u:
      return pckwchar(2, tables::jis208tosj1[row],
                      tables::jistosj2[tables::jistosj2_index(e)]);
    default:
      break;
  }
  // JIS X 0212. The numero sign goes to its NEC row 13 code.
  if (e == 0xA271u) return pckwchar(2, 0x87, 0x82);
  if (row < 0x75u) {
    const uint16_t s = ibmext_lookup(e & 0x7F7Fu);
    if (s == 0x3F) return kNoPckCode;
    return pckwchar(2, s >> 8, s & 0xFF);
  }
  return pckwchar(2, tables::jis212tosj1[row],
                  tables::jistosj2[tables::jistosj2_index(e)]);
}

// Flat BMP table for the conversion fast path: entry u is the pckwchar of
// code point u (all fit in 16 bits), kFlatNoPck for a legal code point
// without PCK code, or kFlatIllegal for U+D800..U+DFFF, U+FFFE and U+FFFF.
extern const uint16_t ucs2_to_pckwchar_flat[65536];

}  // namespace vok

#endif  // VOK_PCK_TARGET_PCK_MAP_H
