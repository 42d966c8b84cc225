// The conversion loop: PCK wide characters in, UTF-32 out.
//
// The loop is the one shared by the wide-character to UTF-32 modules
// (utf32_output/wchar_to_utf32.h); this module gives it the PCK reader, whose
// code is a Shift_JIS code, the way back to Unicode that every module
// reading pckwchar shares (wchar_unicode/pck_unicode.h), and a fast path.
//
// Runs of ordinary units (legal, with a character, not a possible notation
// start under a restore bit, not a NUL that ends a string, with room for the
// character) take a kernel of the UTF-32 output room, which looks each unit
// up in a flat table of code points indexed by the unit itself: the
// portable one (utf32_output/unit_run.h) or, where the CPU has AVX-512, the
// one that gathers sixteen entries at a time (unit_run_avx512.h). Anything
// else goes through __read_pckwchar and the policies one unit at a time.
// The results are the same either way.
#include "pck_to_utf32/conversion.h"
#include "internal.h"
#include "utf32_output/unit_run.h"
#include "utf32_output/wchar_to_utf32.h"
#include "wchar_unicode/pck_unicode.h"
#if VOK_HAVE_X86_KERNELS
#include "utf32_output/unit_run_avx512.h"
#endif

namespace {

using vok::wchar_to_utf32::table_entry;

// The code point of each pckwchar value for the fast path, complemented; 0
// for the units it leaves to the reader.
constexpr vok::pck_unicode::UnitTable<uint16_t> kCodePoints =
    vok::pck_unicode::make_unit_table<uint16_t, table_entry>();

inline uint16_t entry(uint32_t unit) { return kCodePoints(unit); }

// HIRAGANA LETTER A (Shift_JIS 82 A0), DIGIT ZERO, NUL; no entry for a
// code without mapping (0x8540), an illegal unit or one above the range.
static_assert(kCodePoints(0x0260) == table_entry(0x3042) &&
              kCodePoints(0x30) == table_entry(0x30) &&
              kCodePoints(0) == table_entry(0));
static_assert(kCodePoints(0x0500) == 0 && kCodePoints(0x80) == 0 &&
              kCodePoints(0x3C7A) == 0 && kCodePoints(0xFFFFFFFFu) == 0);

constexpr vok::RunKernel kPortable = vok::wchar_to_utf32::unit_run<entry>;

#if VOK_HAVE_X86_KERNELS
// The vector form of kCodePoints' lookup: the unit itself, or the entry past
// the last value for every unit above it.
struct Table {
  VOK_UTF32_AVX512 static __m512i index(__m512i u) {
    return _mm512_maskz_min_epu32(0xFFFF, u,
                                  _mm512_set1_epi32(VOK_PCKWCHAR_LAST + 1));
  }
  static const uint16_t *entries() { return kCodePoints.v; }
  static constexpr vok::RunKernel portable = kPortable;
};
#endif

constexpr vok::Kernels kKernels = {
    kPortable,
    VOK_X86_KERNELS(nullptr, vok::wchar_to_utf32::avx512::unit_run<Table>),
    true};

using PckSource =
    vok::wchar_to_utf32::TableSource<__read_pckwchar, vok::pck_unicode::decode,
                                     kKernels>;

}  // namespace

VOK_DEFINE_MODULE(vok::pck_to_utf32, ::vok::wchar_to_utf32::convert<PckSource>,
                  PckSource::path_available)
