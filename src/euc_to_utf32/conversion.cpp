// The conversion loop: EUC wide characters in, UTF-32 out.
//
// The loop is the one shared by the wide-character to UTF-32 modules
// (utf32_output/wchar_to_utf32.h); this module gives it the EUC reader, whose
// code is an euc16 code, and the way back to Unicode that every module
// reading eucwchar shares (wchar_unicode/euc_unicode.h). A code without
// mapping becomes U+FFFD and is counted, or goes to the non-identical policy
// with the unit's four bytes.
//
// Runs of ordinary units (legal, with a character, not a possible notation
// start under a restore bit, not a NUL that ends a string, with room for the
// character) take the portable kernel of the UTF-32 output room
// (utf32_output/unit_run.h), which looks each unit up in a flat table of
// code points per code set, indexed by the unit's low 14 bits. Anything else
// goes through __read_eucwchar and the policies one unit at a time. The
// results are the same either way.
#include "euc_to_utf32/conversion.h"
#include "internal.h"
#include "utf32_output/unit_run.h"
#include "utf32_output/wchar_to_utf32.h"
#include "wchar/eucwchar.h"
#include "wchar_unicode/euc_unicode.h"

namespace {

using vok::wchar_to_utf32::table_entry;

// The code point of every unit the table covers, complemented; 0 where the
// reader rejects the unit or the code has no character.
constexpr vok::EucUnitTableOf<uint16_t> kSets =
    vok::euc_unicode::make_unit_table<uint16_t, table_entry>();

constexpr uint16_t entry(uint32_t unit) { return kSets(unit); }

using vok::euc_unicode::table_follows_reader;
static_assert(table_follows_reader<uint16_t, table_entry>(kSets, 0));
static_assert(table_follows_reader<uint16_t, table_entry>(kSets,
                                                          vok::kEucTagCs1));
static_assert(table_follows_reader<uint16_t, table_entry>(kSets,
                                                          vok::kEucTagCs2));
static_assert(table_follows_reader<uint16_t, table_entry>(kSets,
                                                          vok::kEucTagCs3));
// HIRAGANA LETTER A (EUC-JP A4 A2), DIGIT ZERO and NUL; nothing for a
// single byte 0x80 or a unit with bit 30 set.
static_assert(entry(0x30001222u) == table_entry(0x3042));
static_assert(entry(0x30u) == table_entry(0x30) && entry(0) == table_entry(0));
static_assert(entry(0x80u) == 0 && entry(0x40000030u) == 0);

using EucSource =
    vok::wchar_to_utf32::TableSource<__read_eucwchar, vok::euc_unicode::decode,
                                     entry>;

}  // namespace

VOK_DEFINE_MODULE(vok::euc_to_utf32, ::vok::wchar_to_utf32::convert<EucSource>,
                  EucSource::path_available)
