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
#include "wchar/eucwchar.h"

namespace {

static_assert(vok::wchar_to_utf8::kNoMapping == 0xFFFF,
              "the table marks codes without mapping with 0xFFFF");

// The code point of an euc16 code that the reader accepted, or kNoMapping.
// Every index entry points to a block, so there is no null to test.
constexpr uint16_t decode(uint16_t euc16) {
  return vok::tables::euc16_to_ucs2_index[euc16 >> 8][euc16 & 0xFFu];
}

// A unit the fast path may look up has only the tag (bits 28 and 29) and
// the low 14 bits set; those bits index the table of its code set.
constexpr uint32_t kLowBits = 0x3FFFu;
constexpr uint32_t kOutsideTables = ~(vok::kEucTagMask | kLowBits);
constexpr size_t kTableSize = kLowBits + 1;

constexpr uint32_t packed_unit(uint32_t unit) {
  const int code = vok::euc_unit_to_euc16(unit);
  if (code == vok::kEucIllegal) return 0;
  return vok::wchar_to_utf8::packed_utf8(decode(static_cast<uint16_t>(code)));
}

// The packed UTF-8 of every unit the tables cover, by the reader's rule and
// the table; 0 where the reader rejects the unit or the code has no
// character. Block r of 16384 entries holds the units of tag r << 28 (code
// set 0, 2, 3 and 1), indexed by their low 14 bits.
struct PackedSets {
  uint32_t v[4 * kTableSize];
};

// Only the units whose 7-bit fields below bit 14 hold bytes the code set
// uses can be legal, so only those are computed; the rest stay 0.
constexpr PackedSets make_sets() {
  PackedSets t{};
  for (uint32_t u = 0; u <= 0xFFu; ++u) t.v[u] = packed_unit(u);
  for (uint32_t c = 0x21; c <= 0x7E; ++c) {
    t.v[1 * kTableSize + c] = packed_unit(vok::kEucTagCs2 | c);
  }
  for (uint32_t b = 0x21; b <= 0x7E; ++b) {
    for (uint32_t c = 0x21; c <= 0x7E; ++c) {
      t.v[2 * kTableSize + (b << 7 | c)] =
          packed_unit(vok::kEucTagCs3 | b << 7 | c);
      t.v[3 * kTableSize + (b << 7 | c)] =
          packed_unit(vok::kEucTagCs1 | b << 7 | c);
    }
  }
  return t;
}

constexpr PackedSets kSets = make_sets();
static_assert(vok::kEucTagCs2 >> 28 == 1 && vok::kEucTagCs3 >> 28 == 2 &&
              vok::kEucTagCs1 >> 28 == 3);

// The fast path's lookup: the packed UTF-8 of a legal unit with a
// character, else 0. A unit outside the tables reads the last entry of code
// set 0, which is 0, so that the lookup needs no branch.
constexpr uint32_t entry(uint32_t unit) {
  const uint32_t index = (unit >> 14 & 3 * kTableSize) | (unit & kLowBits);
  return kSets.v[(unit & kOutsideTables) == 0 ? index : kLowBits];
}
static_assert(kSets.v[kLowBits] == 0);

// The tie to the reader: every unit with the tag of one code set and any
// low 14 bits gets from entry() exactly what the reader's rule and the
// table give it, 0 for what the fast path must leave to the reader. One
// code set per check, which keeps each evaluation small.
constexpr bool entries_follow_reader(uint32_t tag) {
  for (uint32_t low = 0; low <= kLowBits; ++low) {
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
