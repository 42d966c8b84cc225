// The AVX-512 kernel of the wide-character to UTF-32 modules: sixteen units
// at a time, each one's entry of the module's flat table (unit_run.h)
// gathered into a vector lane by an index the module computes in vector
// registers (Table::index), the same entry the portable lookup reads. A
// block of sixteen ordinary units is stored whole; at the first other unit
// the units before it are stored and the portable kernel takes over, which
// stops there too, and the tail of fewer than sixteen units is its as well.
// Included only by a module's own unit, in a build with x86 kernels. (The
// masked forms of some intrinsics keep GCC from warning about the
// undefined vectors of the plain ones.)
#ifndef VOK_UTF32_OUTPUT_UNIT_RUN_AVX512_H
#define VOK_UTF32_OUTPUT_UNIT_RUN_AVX512_H

#include <immintrin.h>

#include "common/run_kernel.h"
#include "internal.h"
#include "utf32_output/unit_run.h"

#define VOK_UTF32_AVX512 __attribute__((target("avx512f")))

namespace vok::wchar_to_utf32::avx512 {

VOK_UTF32_AVX512 inline __m512i set(uint32_t v) {
  return _mm512_set1_epi32(static_cast<int>(v));
}

// Table: a type with
//   Table::index(u)   the index into the table of each unit of u;
//   Table::entries()  the table's first entry, of uint16_t; the table has
//                     one entry more than any index reaches, since each
//                     lane reads four bytes;
//   Table::portable   the module's portable kernel.
template <class Table>
VOK_UTF32_AVX512 void unit_run(unsigned char *&in_ref, size_t &inleft_ref,
                               unsigned char *&out_ref, size_t &outleft_ref,
                               const RunFlags &flags) {
  constexpr size_t kBytes = 16 * kUnit;
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  const auto *base = reinterpret_cast<const int *>(Table::entries());
  while (inleft >= kBytes && outleft >= kBytes) {
    const __m512i u = _mm512_loadu_si512(in);
    const __m512i e = _mm512_and_si512(
        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF,
                                    Table::index(u), base, 2),
        set(0xFFFF));
    __mmask16 ok = _mm512_test_epi32_mask(e, e);
    if (flags.restore_hex) {
      ok &= static_cast<__mmask16>(~(_mm512_cmpeq_epi32_mask(u, set('I')) |
                                     _mm512_cmpeq_epi32_mask(u, set('N'))));
    }
    if (flags.stop_at_nul) ok &= _mm512_test_epi32_mask(u, u);
    const __m512i cp = _mm512_xor_si512(e, set(0xFFFF));
    if (ok != 0xFFFF) {
      // The ordinary units before the first other one.
      const unsigned n = static_cast<unsigned>(
          __builtin_ctz(static_cast<unsigned>(static_cast<uint16_t>(~ok))));
      _mm512_mask_storeu_epi32(out, static_cast<__mmask16>((1u << n) - 1), cp);
      in += n * kUnit;
      inleft -= n * kUnit;
      out += n * kUnit;
      outleft -= n * kUnit;
      break;
    }
    _mm512_storeu_si512(out, cp);
    in += kBytes;
    inleft -= kBytes;
    out += kBytes;
    outleft -= kBytes;
  }
  Table::portable(in, inleft, out, outleft, flags);
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
}

}  // namespace vok::wchar_to_utf32::avx512

#endif  // VOK_UTF32_OUTPUT_UNIT_RUN_AVX512_H
