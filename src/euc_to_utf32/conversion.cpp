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
// character) take a kernel of the UTF-32 output room, which looks each unit
// up in a flat table of code points per code set, indexed by the unit's low
// 14 bits: the portable one (utf32_output/unit_run.h) or, where the CPU has
// AVX-512, the one that gathers sixteen entries at a time
// (unit_run_avx512.h). Anything else goes through __read_eucwchar and the
// policies one unit at a time. The results are the same either way.
#include "euc_to_utf32/conversion.h"
#include "internal.h"
#include "utf32_output/unit_run.h"
#include "utf32_output/wchar_to_utf32.h"
#include "wchar/eucwchar.h"
#include "wchar_unicode/euc_unicode.h"
#if VOK_HAVE_X86_KERNELS
#include "utf32_output/unit_run_avx512.h"
#endif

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

constexpr vok::RunKernel kPortable = vok::wchar_to_utf32::unit_run<entry>;

#if VOK_HAVE_X86_KERNELS
// The vector form of EucUnitTableOf's lookup (wchar/euc_unit_table.h): the
// code set's block and the low 14 bits, or the last entry of code set 0
// (which is 0) for a unit with any other bit set.
struct Table {
  VOK_UTF32_AVX512 static __m512i index(__m512i u) {
    using vok::wchar_to_utf32::avx512::set;
    const __m512i at =
        _mm512_or_si512(_mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, u, 14),
                                         set(3 * vok::kEucBlock)),
                        _mm512_and_si512(u, set(vok::kEucLowBits)));
    const __mmask16 shape =
        _mm512_testn_epi32_mask(u, set(~(vok::kEucTagMask | vok::kEucLowBits)));
    return _mm512_mask_mov_epi32(set(vok::kEucLowBits), shape, at);
  }
  static const uint16_t *entries() { return kSets.v; }
  static constexpr vok::RunKernel portable = kPortable;
};
#endif

constexpr vok::Kernels kKernels = {
    kPortable,
    VOK_X86_KERNELS(nullptr, vok::wchar_to_utf32::avx512::unit_run<Table>),
    true};

using EucSource =
    vok::wchar_to_utf32::TableSource<__read_eucwchar, vok::euc_unicode::decode,
                                     kKernels>;

}  // namespace

VOK_DEFINE_MODULE(vok::euc_to_utf32, ::vok::wchar_to_utf32::convert<EucSource>,
                  EucSource::path_available)
