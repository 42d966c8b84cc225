// The conversion loop: EUC wide characters in, UTF-8 out.
//
// The loop is the one shared by the wide-character to UTF-8 modules
// (utf8_output/wchar_to_utf8.h); this module gives it the EUC reader, whose
// code is an euc16 code, and the two-level euc16 table, the inverse of the
// Unicode to euc16 table of the forward modules:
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
// A code without mapping becomes U+FFFD and is counted, or goes to the
// non-identical policy with the unit's four bytes.
//
// Runs of ordinary units (legal, with a character, not a possible notation
// start under a restore bit, not a NUL that ends a string, with room for the
// character) take the portable kernel of the UTF-8 output room
// (utf8_output/packed_utf8_run.h), which looks each unit up in a table of
// packed UTF-8 per code set, indexed by the unit's low 14 bits. The tables are
// built at compile time through the reader's own rule for a unit
// (wchar/euc_unit.h), and a check below ties every entry to it. Anything else
// goes through __read_eucwchar and the policies one unit at a time. The results
// are the same either way.
#include "euc_to_utf8/conversion.h"
#include "internal.h"
#include "tables/euc16_to_ucs2_table.h"
#include "utf8_output/packed_utf8_run.h"
#include "utf8_output/wchar_to_utf8.h"
#include "wchar/euc_unit.h"
#include "wchar/euc_unit_table.h"
#include "wchar/eucwchar.h"

namespace {

static_assert(vok::wchar_to_utf8::kNoMapping == 0xFFFF,
              "the table marks codes without mapping with 0xFFFF");

// The code point of an euc16 code that the reader accepted, or kNoMapping.
// Every index entry points to a block, so there is no null to test.
constexpr uint16_t decode(uint16_t euc16) {
  return vok::tables::euc16_to_ucs2_index[euc16 >> 8][euc16 & 0xFFu];
}

constexpr uint32_t packed_unit(uint32_t unit) {
  const int code = vok::euc_unit_to_euc16(unit);
  if (code == vok::kEucIllegal) return 0;
  return vok::wchar_to_utf8::packed_utf8(decode(static_cast<uint16_t>(code)));
}

// The packed UTF-8 of every unit the table covers (wchar/euc_unit_table.h),
// by the reader's rule and the table; 0 where the reader rejects the unit
// or the code has no character.
constexpr vok::EucUnitTable kSets = vok::make_euc_unit_table<packed_unit>();

// The fast path's lookup: the packed UTF-8 of a legal unit with a
// character, else 0.
constexpr uint32_t entry(uint32_t unit) { return kSets(unit); }
static_assert(kSets.v[vok::kEucLowBits] == 0);

// The tie to the reader: every unit with the tag of one code set and any
// low 14 bits gets from entry() exactly what the reader's rule and the
// table give it, 0 for what the fast path must leave to the reader. One
// code set per check, which keeps each evaluation small.
constexpr bool entries_follow_reader(uint32_t tag) {
  for (uint32_t low = 0; low <= vok::kEucLowBits; ++low) {
    if (entry(tag | low) != packed_unit(tag | low)) return false;
  }
  return true;
}
static_assert(entries_follow_reader(0));
static_assert(entries_follow_reader(vok::kEucTagCs1));
static_assert(entries_follow_reader(vok::kEucTagCs2));
static_assert(entries_follow_reader(vok::kEucTagCs3));
// HIRAGANA LETTER A (EUC-JP A4 A2) and DIGIT ZERO.
static_assert(entry(0x30001222u) ==
              (3u << 24 | 0x82u << 16 | 0x81u << 8 | 0xE3u));
static_assert(entry(0x30u) == (1u << 24 | 0x30u));
static_assert(entry(0x80u) == 0 && entry(0x40000030u) == 0);

using EucSource =
    vok::wchar_to_utf8::PackedSource<__read_eucwchar, decode, entry>;

}  // namespace

VOK_DEFINE_MODULE(vok::euc_to_utf8, ::vok::wchar_to_utf8::convert<EucSource>,
                  EucSource::path_available)
