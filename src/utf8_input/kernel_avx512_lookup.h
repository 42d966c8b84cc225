// The lookups of the AVX-512 kernel of the modules that read UTF-8
// (kernel_avx512.h): the output units of the characters one window has
// decoded, up to kChars code points in the 16-bit lanes of a vector, looked
// up in the target's flat table and written with masked stores, '?'
// (counted) for characters without code when no policy is asked for. A
// character that needs the reader (an illegal value, one without code while
// a policy is asked for) ends the window before it.
//
// A table entry goes from the table into a vector lane in one insert, after
// its code point has left a vector lane in one extract; those two moves
// bound the kernel. Tables of 16-bit entries (the PCK target's) therefore
// keep the entries of U+3000..U+30FF in registers: CJK punctuation, hiragana
// and katakana, about two thirds of the characters of Japanese text that are
// not ASCII, are looked up there 32 at a time by word permutes, ASCII
// characters are their own units (as the window's ASCII copy has them), and
// only the rest goes to the table, at most kTaken of them per window (which
// makes windows of Japanese text 22 characters long on average instead of
// 26). Measured on Japanese text against two groups of sixteen inserts per
// window: 1.1 times as fast; the remaining lookups still take about a third
// of a window's time. Slower here: a gather of the eight, sixteen of them
// per window, the code points read from the input bytes by bit extracts
// instead of from the vector, the entries joined in general registers four
// at a time, the entries stored to the output one by one. Tables of 32-bit
// entries (the EUC target's) are looked up sixteen characters at a time,
// two groups per window.
#ifndef VOK_UTF8_INPUT_KERNEL_AVX512_LOOKUP_H
#define VOK_UTF8_INPUT_KERNEL_AVX512_LOOKUP_H

#include "utf8_input/utf8_kernel.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <algorithm>
#include <type_traits>

// Undefined again at the end of kernel_avx512.h, this header's user.
#define VOK_UTF8_AVX512                                                      \
  __attribute__((                                                            \
      target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,popcnt," \
             "bmi,bmi2")))

namespace vok::utf8_input::avx512 {

constexpr size_t kGroup = 16;          // lanes of one group of inserts
constexpr size_t kChars = 2 * kGroup;  // most characters one window takes
constexpr unsigned kTaken = 8;         // most table lookups of a narrow window
constexpr uint32_t kBlockFirst = 0x3000;  // the block held in registers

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

// The low and high 256 bits of x. The zero-masking forms with every lane
// selected are the plain extracts; GCC 12 takes the plain intrinsics'
// undefined sources for uninitialized reads.
VOK_UTF8_AVX512 inline __m256i low_half(__m512i x) {
  return _mm512_maskz_extracti64x4_epi64(0xFF, x, 0);
}
VOK_UTF8_AVX512 inline __m256i high_half(__m512i x) {
  return _mm512_maskz_extracti64x4_epi64(0xFF, x, 1);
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
    const auto v = Map::flat[cps[4 * c + K]];
    if constexpr (sizeof(typename Map::Entry) == 2) {
      q[c] = _mm_insert_epi16(q[c], v, K);
    } else {
      q[c] = _mm_insert_epi32(q[c], static_cast<int>(v), K);
    }
  }
}

// ---- Tables of 16-bit entries ----

// The flat table's entries of U+3000..U+30FF, 32 per register.
struct Block {
  __m512i t[8];
};

template <class Map>
VOK_UTF8_AVX512 inline Block load_block() {
  Block b;
  for (int j = 0; j < 8; ++j) {
    b.t[j] = _mm512_loadu_si512(Map::flat + kBlockFirst + 32 * j);
  }
  return b;
}

// The block's entries for the low eight bits of 32 code points: four
// permutes of 64 entries each, chosen by bits 6 and 7.
VOK_UTF8_AVX512 inline __m512i block_entries(const Block &b, __m512i code) {
  const __m512i r0 = _mm512_permutex2var_epi16(b.t[0], code, b.t[1]);
  const __m512i r1 = _mm512_permutex2var_epi16(b.t[2], code, b.t[3]);
  const __m512i r2 = _mm512_permutex2var_epi16(b.t[4], code, b.t[5]);
  const __m512i r3 = _mm512_permutex2var_epi16(b.t[6], code, b.t[7]);
  const __mmask32 bit6 = _mm512_test_epi16_mask(code, _mm512_set1_epi16(0x40));
  const __mmask32 bit7 = _mm512_test_epi16_mask(code, _mm512_set1_epi16(0x80));
  return _mm512_mask_blend_epi16(bit7, _mm512_mask_blend_epi16(bit6, r0, r1),
                                 _mm512_mask_blend_epi16(bit6, r2, r3));
}

// The table entries of the code points in the first kTaken 16-bit lanes of
// `codes`, in order, in two chains of four inserts.
template <class Map>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline __m128i table_entries(
    __m128i codes) {
  alignas(16) uint16_t cps[kTaken];
  _mm_store_si128(reinterpret_cast<__m128i *>(cps), codes);
  __m128i q[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
  insert_lane<Map, 0, 2>(q, cps);
  insert_lane<Map, 1, 2>(q, cps);
  insert_lane<Map, 2, 2>(q, cps);
  insert_lane<Map, 3, 2>(q, cps);
  return _mm_unpacklo_epi64(q[0], q[1]);
}

// The units of a window's characters by a table of 16-bit entries, written
// to out: the input bytes they fill, their number in `units`; 0 when the
// first needs the reader (nothing written).
template <class Map>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline size_t narrow_units(
    const Block &block, __m512i v, uint64_t lead2, __m512i code, Chars c,
    unsigned char *out, const Flags &flags, uint64_t &questions,
    size_t &units) {
  // The characters of the block, E3 80..83 xx, and the others that are not
  // ASCII, found from the window's bytes: what the next window's start
  // depends on is then a few bit operations away from the load.
  const uint64_t block_leads =
      _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE3))) &
      _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0x84))) >> 1;
  const uint64_t table_leads = lead2 & ~block_leads & c.begin;
  // At most kTaken go to the table: the window ends before the next one.
  c.end = std::min(c.end, static_cast<unsigned>(_tzcnt_u64(
                              _pdep_u64(uint64_t{1} << kTaken, table_leads))));
  const uint64_t begin = c.begin & _bzhi_u64(~uint64_t{0}, c.end);
  unsigned n = static_cast<unsigned>(__builtin_popcountll(begin));
  const auto in_block = static_cast<__mmask32>(_pext_u64(block_leads, c.begin));
  const auto taken =
      static_cast<__mmask32>(_pext_u64(table_leads & begin, c.begin));
  __mmask32 used = _bzhi_u32(~0u, n);
  const __m128i found = table_entries<Map>(_mm512_maskz_extracti32x4_epi32(
      0xF, _mm512_maskz_compress_epi16(taken, code), 0));
  __m512i e = _mm512_mask_mov_epi16(code, in_block, block_entries(block, code));
  e = _mm512_mask_expand_epi16(e, taken,
                               _mm512_maskz_broadcast_i32x4(0xF, found));

  __mmask32 marked = _mm512_mask_cmpge_epu16_mask(
      used, e, _mm512_set1_epi16(static_cast<short>(Map::kFlatNoCode)));
  if (marked != 0) {
    const __mmask32 fail =
        flags.non_identical_policy
            ? marked
            : _mm512_mask_cmpeq_epi16_mask(
                  marked, e,
                  _mm512_set1_epi16(static_cast<short>(Map::kFlatIllegal)));
    if (fail != 0) {
      n = static_cast<unsigned>(_tzcnt_u32(fail));
      if (n == 0) return 0;
      used = _bzhi_u32(~0u, n);
      marked &= used;
    }
    e = _mm512_mask_mov_epi16(e, marked, _mm512_set1_epi16(kQuestionMark));
    questions += static_cast<uint64_t>(__builtin_popcount(marked));
  }
  _mm512_mask_storeu_epi32(out, static_cast<__mmask16>(used),
                           _mm512_maskz_cvtepu16_epi32(0xFFFF, low_half(e)));
  _mm512_mask_storeu_epi32(out + kGroup * kUnit,
                           static_cast<__mmask16>(used >> kGroup),
                           _mm512_maskz_cvtepu16_epi32(0xFFFF, high_half(e)));
  units = n;
  return bytes_of(c, n);
}

// ---- Tables of 32-bit entries ----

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

// The units of a window's characters by a table of 32-bit entries, as
// narrow_units: two groups, the second of what is left (a window of text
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
