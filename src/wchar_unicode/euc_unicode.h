// The way back from EUC wide characters to Unicode, one mapping for every
// module that reads eucwchar and writes Unicode (UTF-8, UTF-32): the
// two-level euc16 table, the inverse of the Unicode to euc16 table of the
// forward modules:
//
//   - 15183 codes decode; the 8 codes that two code points share decode to
//     the JIS character (0x5C to U+005C, 0x7E to U+007E, 0xA1C2 to U+2016,
//     0xA1DD to U+2212, 0xA1F1 to U+00A2, 0xA1F2 to U+00A3, 0xA2CC to
//     U+00AC, 0xA243 to U+00A6);
//   - the other legal codes have no mapping: JIS X 0208 and JIS X 0212 cells
//     without a character, and code set 2 above the half-width katakana
//     (0xE0 to 0xFE);
//   - the single bytes 0x80 to 0xFF of code set 0, which the reader gives as
//     0x1080 to 0x10FF, have no mapping either. They are no EUC-JP
//     character: no code point converts to them, and reading them as C1
//     controls or Latin-1 would make up characters the text never had.
//
// The fast paths' tables hold, per code set and indexed by the unit's low
// 14 bits (wchar/euc_unit_table.h), the module's form of each unit's code
// point, built at compile time through the reader's own rule for a unit
// (wchar/euc_unit.h); table_follows_reader ties every entry to it.
#ifndef VOK_WCHAR_UNICODE_EUC_UNICODE_H
#define VOK_WCHAR_UNICODE_EUC_UNICODE_H

#include <cstdint>

#include "tables/euc16_to_ucs2_table.h"
#include "wchar/euc_unit.h"
#include "wchar/euc_unit_table.h"
#include "wchar_unicode/code_point.h"

namespace vok::euc_unicode {

using wchar_unicode::kNoMapping;

// The code point of an euc16 code that the reader accepted, or kNoMapping.
// Every index entry points to a block, so there is no null to test.
constexpr uint16_t decode(uint16_t euc16) {
  return tables::euc16_to_ucs2_index[euc16 >> 8][euc16 & 0xFFu];
}

// No code decodes to U+FFFD or to a surrogate, so every output writes what
// the table gives as it is.
constexpr bool codes_decode_to_characters() {
  for (uint32_t code = 0; code <= 0xFFFFu; ++code) {
    const uint16_t u = decode(static_cast<uint16_t>(code));
    if (u != kNoMapping && !wchar_unicode::plain_code_point(u)) return false;
  }
  return true;
}
static_assert(codes_decode_to_characters(),
              "a code decodes to U+FFFD or a surrogate");

// The code point of a unit by the reader's rule and the table; kNoMapping
// for an illegal unit as well.
constexpr uint16_t unit_code_point(uint32_t unit) {
  const int code = euc_unit_to_euc16(unit);
  if (code == kEucIllegal) return kNoMapping;
  return decode(static_cast<uint16_t>(code));
}

template <class T, T (*Value)(uint16_t)>
constexpr T unit_value(uint32_t unit) {
  return Value(unit_code_point(unit));
}

// A fast path's table: Value(code point) of every unit the table covers.
// Entries the table does not compute stay 0, so Value must give 0, the
// module's "leave to the reader", for kNoMapping.
template <class T, T (*Value)(uint16_t)>
constexpr EucUnitTableOf<T> make_unit_table() {
  static_assert(Value(kNoMapping) == 0);
  return make_euc_unit_table_of<T, unit_value<T, Value>>();
}

// The tie to the reader: every unit with the tag of one code set and any
// low 14 bits reads from the table exactly what the reader's rule and the
// mapping give it. One code set per check, which keeps each evaluation
// small.
template <class T, T (*Value)(uint16_t)>
constexpr bool table_follows_reader(const EucUnitTableOf<T> &t, uint32_t tag) {
  for (uint32_t low = 0; low <= kEucLowBits; ++low) {
    if (t(tag | low) != unit_value<T, Value>(tag | low)) return false;
  }
  return true;
}

}  // namespace vok::euc_unicode

#endif  // VOK_WCHAR_UNICODE_EUC_UNICODE_H
