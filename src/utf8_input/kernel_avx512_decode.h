// The vector operations and the decoding of the AVX-512 kernels of the
// modules that read UTF-8 (kernel_avx512.h, kernel_avx512_two_pass.h): bytes
// widened, permuted and classed, vectors split in halves, and the
// characters of a window decoded from their bytes in 16-bit lanes.
#ifndef VOK_UTF8_INPUT_KERNEL_AVX512_DECODE_H
#define VOK_UTF8_INPUT_KERNEL_AVX512_DECODE_H

#include "utf8_input/utf8_kernel.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

// Undefined again at the end of kernel_avx512.h, these headers' user.
#define VOK_UTF8_AVX512                                                      \
  __attribute__((                                                            \
      target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,popcnt," \
             "bmi,bmi2,prfchw")))

namespace vok::utf8_input::avx512 {

// Sixteen bytes as sixteen 32-bit lanes. The zero-masking forms with every
// lane selected are the plain operations; GCC 12 takes the plain
// intrinsics' undefined sources for uninitialized reads.
VOK_UTF8_AVX512 inline __m512i widen(__m128i v) {
  return _mm512_maskz_cvtepu8_epi32(0xFFFF, v);
}
VOK_UTF8_AVX512 inline __m512i permute(__m512i index, __m512i v) {
  return _mm512_maskz_permutexvar_epi8(~uint64_t{0}, index, v);
}
VOK_UTF8_AVX512 inline __m512i shl16(__m512i v, unsigned n) {
  return _mm512_maskz_slli_epi16(~0u, v, n);
}
VOK_UTF8_AVX512 inline __m512i shr16(__m512i v, unsigned n) {
  return _mm512_maskz_srli_epi16(~0u, v, n);
}

// The low and high 256 bits of x. The zero-masking forms with every lane
// selected are the plain extracts; GCC 12 takes the plain intrinsics'
// undefined sources for uninitialized reads.
VOK_UTF8_AVX512 inline __m256i low_half(__m512i x) {
  return _mm512_maskz_extracti64x4_epi64(0xFF, x, 0);
}
VOK_UTF8_AVX512 inline __m256i high_half(__m512i x) {
  return _mm512_maskz_extracti64x4_epi64(0xFF, x, 1);
}

// Bytes of v at or above b, unsigned.
VOK_UTF8_AVX512 inline uint64_t at_least(__m512i v, int b) {
  return _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(b)));
}

// The code points of the window's first kChars characters, one 16-bit lane
// each: `x` holds each one's first byte in the low half of its lane and its
// second in the high half, `y` its third in the low half (what follows a
// shorter character is ignored); lead2 and lead3 mark the characters of two
// or more and of three bytes.
VOK_UTF8_AVX512 inline __m512i decode(__m512i x, __m512i y, __mmask32 lead2,
                                      __mmask32 lead3) {
  const __m512i low6 = _mm512_set1_epi16(0x3F);
  const __m512i tail = _mm512_and_si512(shr16(x, 8), low6);
  const __m512i two = _mm512_or_si512(
      shl16(_mm512_and_si512(x, _mm512_set1_epi16(0x1F)), 6), tail);
  // The lead's four bits shifted into place by themselves; 0xFE: a | b | c.
  const __m512i three = _mm512_ternarylogic_epi32(
      shl16(x, 12), _mm512_and_si512(shr16(x, 2), _mm512_set1_epi16(0xFC0)),
      _mm512_and_si512(y, low6), 0xFE);
  const __m512i one = _mm512_and_si512(x, _mm512_set1_epi16(0x7F));
  return _mm512_mask_mov_epi16(_mm512_mask_mov_epi16(one, lead2, two), lead3,
                               three);
}
}  // namespace vok::utf8_input::avx512

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_UTF8_INPUT_KERNEL_AVX512_DECODE_H
