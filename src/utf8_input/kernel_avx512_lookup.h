// The lookups of the one-pass AVX-512 kernel of the modules that read
// UTF-8 (kernel_avx512.h), for a table of 32-bit entries (the EUC
// target's): the output units of the characters one window has decoded,
// up to kChars code points in the 16-bit lanes of a vector, looked up in
// the target's flat table sixteen at a time (two groups per window) and
// written with masked stores, '?' (counted) for characters without code
// when no policy is asked for. A character that needs the reader (an
// illegal value, one without code while a policy is asked for) ends the
// window before it. A table entry goes from the table into a vector lane
// in one insert, after its code point has left a vector lane in one
// extract.
#ifndef VOK_UTF8_INPUT_KERNEL_AVX512_LOOKUP_H
#define VOK_UTF8_INPUT_KERNEL_AVX512_LOOKUP_H

#include "utf8_input/kernel_avx512_decode.h"
#include "utf8_input/utf8_kernel.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <algorithm>

namespace vok::utf8_input::avx512 {

constexpr size_t kGroup = 16;          // lanes of one group of inserts
constexpr size_t kChars = 2 * kGroup;  // most characters one window takes

// The characters of one window: where they begin (bits of input bytes),
// how many it takes, the input bytes they fill, and which of them are not
// ASCII (bit c for character c).
struct Chars {
  uint64_t begin;
  unsigned n;
  unsigned end;
  uint32_t wide;
};

// The input bytes that the first `n` characters fill: to where character n
// begins, or to the window's end when it takes them all.
VOK_UTF8_AVX512 inline size_t bytes_of(const Chars &c, unsigned n) {
  return std::min<size_t>(c.end,
                          _tzcnt_u64(_pdep_u64(uint64_t{1} << n, c.begin)));
}

// Lane K of each chain of four inserts: the entry of code point 4c + K of
// `cps` into lane K of chain c. The lane is a template argument, as the
// insert takes only a constant. (The code points are read as array
// elements: the compiler takes each from its vector lane in one extract.)
template <class Map, int K, int kChains>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline void insert_lane(
    __m128i (&q)[kChains], const uint16_t *cps) {
#pragma GCC unroll 4
  for (int c = 0; c < kChains; ++c) {
    q[c] =
        _mm_insert_epi32(q[c], static_cast<int>(Map::flat[cps[4 * c + K]]), K);
  }
}

// Sixteen code points (16-bit lanes) looked up, and the first `n` written
// to out. False, with nothing written, when one of them needs the reader.
template <class Map>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline bool wide_group(
    __m256i code, unsigned n, unsigned char *out, const Flags &flags,
    uint64_t &questions) {
  alignas(32) uint16_t cps[kGroup];
  _mm256_store_si256(reinterpret_cast<__m256i *>(cps), code);
  __m128i q[4];
  for (int c = 0; c < 4; ++c) q[c] = _mm_setzero_si128();
  insert_lane<Map, 0, 4>(q, cps);
  insert_lane<Map, 1, 4>(q, cps);
  insert_lane<Map, 2, 4>(q, cps);
  insert_lane<Map, 3, 4>(q, cps);
  // The masked forms, whose pass-through is given (see low_half).
  const __m512i z = _mm512_setzero_si512();
  const __m512i low =
      _mm512_mask_inserti64x4(z, 0xFF, z, _mm256_setr_m128i(q[0], q[1]), 0);
  const __m512i e0 =
      _mm512_mask_inserti64x4(low, 0xFF, low, _mm256_setr_m128i(q[2], q[3]), 1);
  const auto used = static_cast<__mmask16>((1u << n) - 1);
  __m512i e = _mm512_maskz_mov_epi32(used, e0);
  const __mmask16 marked =
      _mm512_cmpge_epu32_mask(
          e, _mm512_set1_epi32(static_cast<int>(Map::kFlatNoCode))) &
      used;
  if (marked != 0) {
    const __mmask16 illegal = _mm512_cmpeq_epi32_mask(
        e, _mm512_set1_epi32(static_cast<int>(Map::kFlatIllegal)));
    if (flags.non_identical_policy || (illegal & marked) != 0) return false;
    e = _mm512_mask_mov_epi32(e, marked, _mm512_set1_epi32(kQuestionMark));
    questions += static_cast<uint64_t>(__builtin_popcount(marked));
  }
  _mm512_mask_storeu_epi32(out, used, e);
  return true;
}

// The units of a window's characters, written to out: the input bytes they
// fill, their number in `units`; 0 when the first needs the reader (nothing
// written). Two groups, the second of what is left (a window of text
// holds more than kGroup characters: 64 bytes of characters of three bytes
// or fewer hold at least 21). A group that needs the reader ends the window
// before its first character.
template <class Map>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline size_t wide_units(
    __m512i code, const Chars &c, unsigned char *out, const Flags &flags,
    uint64_t &questions, size_t &units) {
  const unsigned m0 = std::min(c.n, static_cast<unsigned>(kGroup));
  if (!wide_group<Map>(low_half(code), m0, out, flags, questions)) return 0;
  if (!wide_group<Map>(high_half(code), c.n - m0, out + kGroup * kUnit, flags,
                       questions)) {
    units = kGroup;
    return bytes_of(c, kGroup);
  }
  units = c.n;
  return c.end;
}

}  // namespace vok::utf8_input::avx512

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_UTF8_INPUT_KERNEL_AVX512_LOOKUP_H
