// The AVX-512 kernel of PCK wide characters to PCK bytes, for x86-64 CPUs
// with AVX-512 (F, BW, VL and VBMI2). Per block of sixteen units: the tests
// and the bytes of the AVX2 kernel (encode_avx2.cpp) on mask registers, the
// units narrowed to their two bytes, the bytes that belong to the output
// (each unit's first byte, the trail of a two-byte one) moved to the front
// by a byte compression and written with a masked store of exactly that
// many bytes. A block with any other unit, and the last units of the
// input, go to the portable kernel.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include "pck_bytes/pck_encoder.h"

namespace vok::pck_bytes {
namespace {

#define VOK_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi2,popcnt")))

// Every lane: the zero-masking forms with every lane selected are the plain
// operations; GCC 12 takes the plain intrinsics' undefined source for an
// uninitialized read.
constexpr __mmask16 kAll = 0xFFFF;

// Which units lie in [first, first + count).
VOK_AVX512 inline __mmask16 in_range(__m512i u, uint32_t first,
                                     uint32_t count) {
  return _mm512_cmplt_epu32_mask(
      _mm512_sub_epi32(u, _mm512_set1_epi32(static_cast<int>(first))),
      _mm512_set1_epi32(static_cast<int>(count)));
}

template <bool kSpecials>
VOK_AVX512 void run(unsigned char *&in_ref, size_t &inleft_ref,
                    unsigned char *&out_ref, size_t &outleft_ref,
                    const RunFlags &flags) {
  constexpr size_t kBlock = 16;
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  const __m512i low_offset = _mm512_set1_epi32(VOK_PCK_LOW_OFFSET);
  const __m512i high_offset = _mm512_set1_epi32(VOK_PCK_HIGH_OFFSET);
  while (inleft >= kBlock * VOK_UNIT_BYTES && outleft >= 2 * kBlock) {
    const __m512i u = _mm512_loadu_si512(in);
    const __mmask16 single = in_range(u, 0, 0x80) | in_range(u, 0xA1, 0x3F);
    const __mmask16 pair =
        in_range(u, VOK_PCKWCHAR_TWO_BYTE_FIRST,
                 VOK_PCKWCHAR_LAST - VOK_PCKWCHAR_TWO_BYTE_FIRST + 1);
    const __mmask16 high =
        _mm512_cmpgt_epu32_mask(u, _mm512_set1_epi32(VOK_PCKWCHAR_LOW_LAST));
    const __m512i code = _mm512_add_epi32(
        u, _mm512_mask_blend_epi32(high, low_offset, high_offset));
    const __m512i trail = _mm512_and_si512(code, _mm512_set1_epi32(0xFF));
    const __mmask16 trail_ok =
        in_range(trail, 0x40, 0x3F) | in_range(trail, 0x80, 0x7D);
    __mmask16 ok = single | (pair & trail_ok);
    if (kSpecials) {
      __mmask16 s = 0;
      if (flags.restore_hex) {
        s = _mm512_cmpeq_epi32_mask(u, _mm512_set1_epi32('I')) |
            _mm512_cmpeq_epi32_mask(u, _mm512_set1_epi32('N'));
      }
      if (flags.stop_at_nul) {
        s |= _mm512_cmpeq_epi32_mask(u, _mm512_setzero_si512());
      }
      ok &= static_cast<__mmask16>(~s);
    }
    if (ok != 0xFFFF) break;
    // Each unit's bytes in the low 16 bits of its lane, first byte lowest.
    const __m512i two =
        _mm512_or_si512(_mm512_maskz_srli_epi32(kAll, code, 8),
                        _mm512_maskz_slli_epi32(kAll, trail, 8));
    const __m256i words = _mm512_maskz_cvtepi32_epi16(
        kAll, _mm512_mask_blend_epi32(single, two, u));
    const uint32_t keep =
        0x55555555u |
        _pdep_u32(static_cast<uint32_t>(~single) & 0xFFFF, 0xAAAAAAAAu);
    const __m256i packed = _mm256_maskz_compress_epi8(keep, words);
    const size_t n = static_cast<size_t>(__builtin_popcount(keep));
    _mm256_mask_storeu_epi8(out, static_cast<__mmask32>(_bzhi_u32(~0u, n)),
                            packed);
    in += kBlock * VOK_UNIT_BYTES;
    inleft -= kBlock * VOK_UNIT_BYTES;
    out += n;
    outleft -= n;
  }
  kPortableEncode(in, inleft, out, outleft, flags);
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
}

}  // namespace

void avx512_encode_kernel(unsigned char *&in, size_t &inleft,
                          unsigned char *&out, size_t &outleft,
                          const RunFlags &flags) {
  if (flags.restore_hex || flags.stop_at_nul) {
    run<true>(in, inleft, out, outleft, flags);
  } else {
    run<false>(in, inleft, out, outleft, flags);
  }
}

}  // namespace vok::pck_bytes
#endif  // VOK_HAVE_X86_KERNELS
