// The lookup pass of the two-pass AVX-512 kernel (kernel_avx512_two_pass.h)
// for a target whose flat table has 16-bit entries with bit 15 set on its
// markers only (the PCK target's): the decoded code points of a block, in
// 16-bit lanes, to output units.
//
// Most Japanese text is ASCII, kana and the marks of row U+30xx; their
// entries (U+0000..U+007F and U+3000..U+30FF, 384 of them) are held in
// twelve registers and looked up 32 lanes at a time by word permutes, as
// the table itself has them. Only the other code points (kanji, the
// fullwidth forms, ...) are looked up one by one: they are packed into a
// list by a word compress, looked up four at a time from the list, and
// expanded back into their lanes, so no step branches on which lanes they
// are. A group of 32 whose entries hold a marker (a character without code
// or one that is not a character), or with string mode a U+0000, goes to
// the target's UTF-32 kernel from there on, which settles each case.
#ifndef VOK_UTF8_INPUT_KERNEL_AVX512_ROWS_H
#define VOK_UTF8_INPUT_KERNEL_AVX512_ROWS_H

#include "utf8_input/kernel_avx512_decode.h"
#include "utf8_input/utf8_kernel.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <cstring>

namespace vok::utf8_input::avx512 {

constexpr size_t kLanes = 32;  // 16-bit lanes of one register

// Room the lookup pass needs in its buffers past the block's last unit:
// whole registers are loaded and stored.
constexpr size_t kRowSlack = kLanes;

// The entries of the register-held rows: ASCII and U+3000..U+30FF.
template <class Map>
struct Rows {
  static_assert(sizeof(typename Map::Entry) == 2, "16-bit entries");
  static_assert((Map::kFlatNoCode & 0x8000) != 0 &&
                    (Map::kFlatIllegal & 0x8000) != 0,
                "bit 15 marks the markers");
  __m512i ascii[4];
  __m512i kana[8];

  VOK_UTF8_AVX512 Rows() {
    for (size_t j = 0; j < 4; ++j)
      ascii[j] = _mm512_loadu_si512(Map::flat + kLanes * j);
    for (size_t j = 0; j < 8; ++j)
      kana[j] = _mm512_loadu_si512(Map::flat + 0x3000 + kLanes * j);
  }

  // The entries of the lanes of c in the rows, and in `in` those lanes.
  // Each permute takes 64 entries by the lane's low six bits; bits 6 and 7
  // choose among them.
  __attribute__((always_inline)) VOK_UTF8_AVX512 inline __m512i lookup(
      __m512i c, __mmask32 &in) const {
    const __mmask32 bit6 = _mm512_test_epi16_mask(c, _mm512_set1_epi16(0x40));
    const __mmask32 bit7 = _mm512_test_epi16_mask(c, _mm512_set1_epi16(0x80));
    const __mmask32 ascii_lanes =
        _mm512_cmplt_epu16_mask(c, _mm512_set1_epi16(0x80));
    const __mmask32 kana_lanes =
        _mm512_cmplt_epu16_mask(_mm512_sub_epi16(c, _mm512_set1_epi16(0x3000)),
                                _mm512_set1_epi16(0x100));
    const __m512i a = _mm512_mask_mov_epi16(
        _mm512_permutex2var_epi16(ascii[0], c, ascii[1]), bit6,
        _mm512_permutex2var_epi16(ascii[2], c, ascii[3]));
    const __m512i k01 = _mm512_mask_mov_epi16(
        _mm512_permutex2var_epi16(kana[0], c, kana[1]), bit6,
        _mm512_permutex2var_epi16(kana[2], c, kana[3]));
    const __m512i k23 = _mm512_mask_mov_epi16(
        _mm512_permutex2var_epi16(kana[4], c, kana[5]), bit6,
        _mm512_permutex2var_epi16(kana[6], c, kana[7]));
    in = ascii_lanes | kana_lanes;
    return _mm512_mask_mov_epi16(_mm512_mask_mov_epi16(k01, bit7, k23),
                                 ascii_lanes, a);
  }
};

// The output units of the m code points at cp (16-bit, each below
// U+10000) written to out: all m, or the count before the group of 32 in
// which the UTF-32 kernel `Map::Utf32Kernel` stopped, plus what it took of
// that group and after. m is at most kMost; cp is readable for kRowSlack
// units past m; out has room for m units.
template <class Map, size_t kMost>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline size_t rows_lookup(
    const uint16_t *cp, size_t m, unsigned char *out,
    const utf32_input::Flags &flags, uint64_t &questions) {
  alignas(64) uint16_t entries[kMost + kRowSlack];  // the rows' lookups
  alignas(64) uint16_t list[kMost + kRowSlack];     // the others, packed
  uint32_t others[kMost / kLanes];                  // ... their lanes
  const Rows<Map> rows;
  const size_t groups = (m + kLanes - 1) / kLanes;
  size_t n = 0;
  for (size_t g = 0; g < groups; ++g) {
    const __m512i c = _mm512_loadu_si512(cp + kLanes * g);
    __mmask32 in;
    _mm512_store_si512(entries + kLanes * g, rows.lookup(c, in));
    const size_t left = m - kLanes * g;
    const __mmask32 valid =
        left >= kLanes ? ~0u : _bzhi_u32(~0u, static_cast<unsigned>(left));
    const __mmask32 rest = valid & ~in;
    others[g] = rest;
    _mm512_storeu_si512(list + n, _mm512_maskz_compress_epi16(rest, c));
    n += static_cast<size_t>(__builtin_popcount(rest));
  }
  _mm512_storeu_si512(list + n, _mm512_setzero_si512());
  // The list looked up in place, four at a time: past its end lie zeros.
  const uint16_t *table = Map::flat;
  for (size_t j = 0; j < n; j += 4) {
    uint64_t x;
    std::memcpy(&x, list + j, sizeof x);
    const uint64_t e = uint64_t{table[x & 0xFFFF]} |
                       uint64_t{table[(x >> 16) & 0xFFFF]} << 16 |
                       uint64_t{table[(x >> 32) & 0xFFFF]} << 32 |
                       uint64_t{table[x >> 48]} << 48;
    std::memcpy(list + j, &e, sizeof e);
  }
  const __m512i bit15 = _mm512_set1_epi16(static_cast<short>(0x8000));
  const __m512i nul = _mm512_set1_epi16(flags.stop_at_nul ? 1 : 0);
  size_t at = 0;
  for (size_t g = 0; g < groups; ++g) {
    const __mmask32 rest = others[g];
    // Past the list's end the expand takes no lane: the load only has to
    // stay inside the buffer.
    const __m512i e =
        _mm512_mask_expand_epi16(_mm512_load_si512(entries + kLanes * g), rest,
                                 _mm512_loadu_si512(list + at));
    at += static_cast<size_t>(__builtin_popcount(rest));
    const size_t left = m - kLanes * g;
    const __mmask32 valid =
        left >= kLanes ? ~0u : _bzhi_u32(~0u, static_cast<unsigned>(left));
    // A marker, or with string mode the 0 of U+0000, which less one sets
    // bit 15.
    if (_mm512_mask_test_epi16_mask(valid, _mm512_sub_epi16(e, nul), bit15) !=
        0) {
      alignas(64) uint32_t wide[kMost];
      for (size_t u = kLanes * g; u < m; ++u) wide[u - kLanes * g] = cp[u];
      utf32_input::Flags f = flags;
      f.input_units = left;
      return kLanes * g + Map::Utf32Kernel::run(
                              reinterpret_cast<const unsigned char *>(wide),
                              out + kLanes * g * kUnit, left, f, questions);
    }
    unsigned char *q = out + kLanes * g * kUnit;
    const __m512i lo = _mm512_maskz_cvtepu16_epi32(0xFFFF, low_half(e));
    const __m512i hi = _mm512_maskz_cvtepu16_epi32(0xFFFF, high_half(e));
    if (left >= kLanes) {
      _mm512_storeu_si512(q, lo);
      _mm512_storeu_si512(q + 64, hi);
    } else {
      _mm512_mask_storeu_epi32(q, static_cast<__mmask16>(valid), lo);
      _mm512_mask_storeu_epi32(q + 64, static_cast<__mmask16>(valid >> 16), hi);
    }
  }
  return m;
}

}  // namespace vok::utf8_input::avx512

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_UTF8_INPUT_KERNEL_AVX512_ROWS_H
