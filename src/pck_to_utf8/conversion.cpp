// The conversion loop: PCK wide characters in, UTF-8 out.
//
// The loop is the one shared by the wide-character to UTF-8 modules
// (utf8_output/wchar_to_utf8.h); this module gives it the PCK reader, whose
// code is a Shift_JIS code, the way back to Unicode that every module
// reading pckwchar shares (wchar_unicode/pck_unicode.h), and a fast path.
//
// Runs of ordinary units (legal, with a character, not a possible notation
// start under a restore bit, not a NUL that ends a string, with room for the
// character) take the portable kernel of the UTF-8 output room
// (utf8_output/packed_utf8_run.h), which looks each unit up in a table of
// packed UTF-8 indexed by the unit itself, without the per-unit calls.
// Anything else goes through __read_pckwchar and the policies one unit at a
// time. The results are the same either way.
#include "pck_to_utf8/conversion.h"
#include "internal.h"
#include "utf8_output/packed_utf8_run.h"
#include "utf8_output/wchar_to_utf8.h"
#include "wchar_unicode/pck_unicode.h"

namespace {

// The packed UTF-8 of each pckwchar value for the fast path, 0 for the
// units it leaves to the reader.
constexpr vok::pck_unicode::UnitTable<uint32_t> kPacked =
    vok::pck_unicode::make_unit_table<uint32_t,
                                      vok::wchar_to_utf8::packed_utf8>();

// The fast path's lookup: the packed UTF-8 of a legal unit with a
// character, else 0.
inline uint32_t entry(uint32_t unit) { return kPacked(unit); }

using PckSource =
    vok::wchar_to_utf8::PackedSource<__read_pckwchar, vok::pck_unicode::decode,
                                     entry>;

}  // namespace

VOK_DEFINE_MODULE(vok::pck_to_utf8, ::vok::wchar_to_utf8::convert<PckSource>,
                  PckSource::path_available)
