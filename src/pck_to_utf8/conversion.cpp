// The conversion loop: PCK wide characters in, UTF-8 out.
//
// The loop is the one shared by the wide-character to UTF-8 modules
// (utf8_output/wchar_to_utf8.h); this module gives it the PCK reader, whose
// code is a Shift_JIS code, a lookup that turns that code back into its
// pckwchar and reads the flat pckwchar table, and a fast path.
//
// Runs of ordinary units (legal, with a character, not a possible notation
// start under a restore bit, not a NUL that ends a string, with room for the
// character) take the portable kernel of the UTF-8 output room
// (utf8_output/packed_utf8_run.h), which looks each unit up in a table of
// packed UTF-8 indexed by the unit itself, without the per-unit calls: a
// compile-time check below ties every entry with a character to a unit the
// reader's own rule (wchar/pck_unit.h) accepts. Anything else goes through
// __read_pckwchar and the policies one unit at a time. The results are the same
// either way.
#include "pck_to_utf8/conversion.h"
#include "internal.h"
#include "tables/pckwchar_to_ucs2_table.h"
#include "utf8_output/packed_utf8_run.h"
#include "utf8_output/wchar_to_utf8.h"
#include "vok_pckwchar.h"
#include "wchar/pck_unit.h"  // the reader's rule, for the check below

namespace {

using vok::wchar_to_utf8::kNoMapping;
using vok::wchar_to_utf8::kReplacementCharacter;
using vok::wchar_to_utf8::kUnit;

static_assert(sizeof vok::tables::pckwchar_to_ucs2 / sizeof(uint16_t) ==
                  VOK_PCKWCHAR_LAST + 1,
              "the table covers every pckwchar value");

// The code point of a Shift_JIS code that the reader accepted, or
// kNoMapping.
inline uint16_t decode(uint16_t sjis) {
  return vok::tables::pckwchar_to_ucs2[vok_sjis_to_pckwchar(sjis)];
}

// The table has a character only at values that the reader takes as legal
// units (each of which is its own pckwchar), so the fast path can look a
// unit up directly: an entry other than kNoMapping means a legal unit with
// a character.
constexpr bool table_entries_are_legal_units() {
  for (uint32_t w = 0; w <= VOK_PCKWCHAR_LAST; ++w) {
    const uint16_t u = vok::tables::pckwchar_to_ucs2[w];
    if (u == kNoMapping) continue;
    const int sjis = vok::pck_unit_to_sjis(w);
    if (sjis == vok::kPckIllegal) return false;
    if (vok_sjis_to_pckwchar(static_cast<uint32_t>(sjis)) != w) return false;
    if (u == kReplacementCharacter || (u >= 0xD800u && u <= 0xDFFFu)) {
      return false;
    }
  }
  return true;
}
static_assert(table_entries_are_legal_units(),
              "a table entry at an illegal unit, or U+FFFD or a surrogate");

// The packed UTF-8 of each pckwchar value for the fast path, and one 0
// past the last value, where every unit above it is looked up.
struct PackedTable {
  uint32_t v[VOK_PCKWCHAR_LAST + 2];
};

constexpr PackedTable make_packed() {
  PackedTable t{};
  for (uint32_t w = 0; w <= VOK_PCKWCHAR_LAST; ++w) {
    t.v[w] = vok::wchar_to_utf8::packed_utf8(vok::tables::pckwchar_to_ucs2[w]);
  }
  return t;
}

constexpr PackedTable kPacked = make_packed();

// The fast path's lookup: the packed UTF-8 of a legal unit with a
// character, else 0.
inline uint32_t entry(uint32_t unit) {
  return kPacked.v[unit <= VOK_PCKWCHAR_LAST ? unit : VOK_PCKWCHAR_LAST + 1];
}

using PckSource =
    vok::wchar_to_utf8::PackedSource<__read_pckwchar, decode, entry>;

}  // namespace

VOK_DEFINE_MODULE(vok::pck_to_utf8, ::vok::wchar_to_utf8::convert<PckSource>,
                  PckSource::path_available)
