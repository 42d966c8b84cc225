// The way back from PCK wide characters to Unicode, one mapping for every
// module that reads pckwchar and writes Unicode (UTF-8, UTF-32): the code
// point of a Shift_JIS code that __read_pckwchar accepted, from the flat
// pckwchar table, and the fast paths' tables indexed by the unit itself,
// each entry the module's form of that unit's code point.
//
// The table has a character only at values that the reader takes as legal
// units (each of which is its own pckwchar), so a fast path can look a unit
// up directly: a compile-time check below ties every entry with a character
// to a unit the reader's own rule (wchar/pck_unit.h) accepts.
#ifndef VOK_WCHAR_UNICODE_PCK_UNICODE_H
#define VOK_WCHAR_UNICODE_PCK_UNICODE_H

#include <cstdint>

#include "tables/pckwchar_to_ucs2_table.h"
#include "vok_pckwchar.h"
#include "wchar/pck_unit.h"
#include "wchar_unicode/code_point.h"

namespace vok::pck_unicode {

using wchar_unicode::kNoMapping;

static_assert(sizeof tables::pckwchar_to_ucs2 / sizeof(uint16_t) ==
                  VOK_PCKWCHAR_LAST + 1,
              "the table covers every pckwchar value");

// The code point of a Shift_JIS code that the reader accepted, or
// kNoMapping.
constexpr uint16_t decode(uint16_t sjis) {
  return tables::pckwchar_to_ucs2[vok_sjis_to_pckwchar(sjis)];
}

constexpr bool table_entries_are_legal_units() {
  for (uint32_t w = 0; w <= VOK_PCKWCHAR_LAST; ++w) {
    const uint16_t u = tables::pckwchar_to_ucs2[w];
    if (u == kNoMapping) continue;
    const int sjis = pck_unit_to_sjis(w);
    if (sjis == kPckIllegal) return false;
    if (vok_sjis_to_pckwchar(static_cast<uint32_t>(sjis)) != w) return false;
    if (!wchar_unicode::plain_code_point(u)) return false;
  }
  return true;
}
static_assert(table_entries_are_legal_units(),
              "a table entry at an illegal unit, or U+FFFD or a surrogate");

// A fast path's table: Value(code point) of each pckwchar value, and
// Value(kNoMapping) past the last value, where every unit above it is
// looked up. Value must give the module's "leave to the reader" for
// kNoMapping. One entry more, 0, lets a vector lane that reads more than
// one entry at the last index stay inside the table.
template <class T>
struct UnitTable {
  T v[VOK_PCKWCHAR_LAST + 3];

  constexpr T operator()(uint32_t unit) const {
    return v[unit <= VOK_PCKWCHAR_LAST ? unit : VOK_PCKWCHAR_LAST + 1];
  }
};

template <class T, T (*Value)(uint16_t)>
constexpr UnitTable<T> make_unit_table() {
  UnitTable<T> t{};
  for (uint32_t w = 0; w <= VOK_PCKWCHAR_LAST; ++w) {
    t.v[w] = Value(tables::pckwchar_to_ucs2[w]);
  }
  t.v[VOK_PCKWCHAR_LAST + 1] = Value(kNoMapping);
  return t;
}

}  // namespace vok::pck_unicode

#endif  // VOK_WCHAR_UNICODE_PCK_UNICODE_H
