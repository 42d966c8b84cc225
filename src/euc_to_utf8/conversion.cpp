// The conversion loop: EUC wide characters in, UTF-8 out.
//
// The loop is the one shared by the wide-character to UTF-8 modules
// (utf8_output/wchar_to_utf8.h); this module gives it the EUC reader, whose
// code is an euc16 code, and the way back to Unicode that every module
// reading eucwchar shares (wchar_unicode/euc_unicode.h). A code without
// mapping becomes U+FFFD and is counted, or goes to the non-identical policy
// with the unit's four bytes.
//
// Runs of ordinary units (legal, with a character, not a possible notation
// start under a restore bit, not a NUL that ends a string, with room for the
// character) take the portable kernel of the UTF-8 output room
// (utf8_output/packed_utf8_run.h), which looks each unit up in a table of
// packed UTF-8 per code set, indexed by the unit's low 14 bits. Anything else
// goes through __read_eucwchar and the policies one unit at a time. The
// results are the same either way.
#include "euc_to_utf8/conversion.h"
#include "internal.h"
#include "utf8_output/packed_utf8_run.h"
#include "utf8_output/wchar_to_utf8.h"
#include "wchar/eucwchar.h"
#include "wchar_unicode/euc_unicode.h"

namespace {

using vok::wchar_to_utf8::packed_utf8;

// The packed UTF-8 of every unit the table covers, 0 where the reader
// rejects the unit or the code has no character.
constexpr vok::EucUnitTable kSets =
    vok::euc_unicode::make_unit_table<uint32_t, packed_utf8>();

// The fast path's lookup: the packed UTF-8 of a legal unit with a
// character, else 0.
constexpr uint32_t entry(uint32_t unit) { return kSets(unit); }
static_assert(kSets.v[vok::kEucLowBits] == 0);

using vok::euc_unicode::table_follows_reader;
static_assert(table_follows_reader<uint32_t, packed_utf8>(kSets, 0));
static_assert(table_follows_reader<uint32_t, packed_utf8>(kSets,
                                                          vok::kEucTagCs1));
static_assert(table_follows_reader<uint32_t, packed_utf8>(kSets,
                                                          vok::kEucTagCs2));
static_assert(table_follows_reader<uint32_t, packed_utf8>(kSets,
                                                          vok::kEucTagCs3));
// HIRAGANA LETTER A (EUC-JP A4 A2) and DIGIT ZERO.
static_assert(entry(0x30001222u) ==
              (3u << 24 | 0x82u << 16 | 0x81u << 8 | 0xE3u));
static_assert(entry(0x30u) == (1u << 24 | 0x30u));
static_assert(entry(0x80u) == 0 && entry(0x40000030u) == 0);

using EucSource =
    vok::wchar_to_utf8::PackedSource<__read_eucwchar, vok::euc_unicode::decode,
                                     entry>;

}  // namespace

VOK_DEFINE_MODULE(vok::euc_to_utf8, ::vok::wchar_to_utf8::convert<EucSource>,
                  EucSource::path_available)
