// The AVX2 kernel of the modules that read UTF-8, for a target's Map. Runs
// of 32 ASCII bytes are widened to their units as they are. Everything else
// goes through windows of eight input bytes, one 32-bit lane each: every
// lane is decoded as if a character began there (as one, two and three
// bytes, chosen by its lead), the window is validated at once (each
// continuation byte exactly where a lead before it asks for one, no lead
// that begins nothing or four bytes, no overlong after E0; an encoded
// surrogate decodes to a value the flat table marks illegal), the lanes where
// characters begin are packed to the front by a permutation, looked up in the
// flat table and written, '?' (counted) for characters without code when no
// policy is asked for. A window that ends inside a character stops before it. A
// window the vector does not settle (anything ill-formed, a four-byte sequence,
// a table marker that needs the reader, a NUL in string mode) takes one
// character the portable way, which stops the run where the reader must take
// over.
#ifndef VOK_UTF8_INPUT_KERNEL_AVX2_H
#define VOK_UTF8_INPUT_KERNEL_AVX2_H

#include "utf8_input/utf8_kernel.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <array>

namespace vok::utf8_input::avx2 {

#define VOK_UTF8_AVX2 __attribute__((target("avx2,popcnt")))

constexpr size_t kWindow = 8;  // input bytes (and lanes) of one window
constexpr size_t kAscii = 32;  // bytes of one ASCII run step

// For each mask of eight lanes, the indexes of its set lanes in order (one
// byte each, lowest first), the rest 0: the permutation that packs them.
constexpr std::array<uint64_t, 256> make_pack_table() {
  std::array<uint64_t, 256> t{};
  for (unsigned m = 0; m < 256; ++m) {
    uint64_t v = 0;
    unsigned k = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
      if (m & 1u << lane) v |= static_cast<uint64_t>(lane) << (8 * k++);
    }
    t[m] = v;
  }
  return t;
}
inline constexpr std::array<uint64_t, 256> kPack = make_pack_table();

VOK_UTF8_AVX2 inline __m256i bytes_at(__m128i v) {
  return _mm256_cvtepu8_epi32(v);
}

// Lanes where a >= b, unsigned (32-bit lanes of bytes or units).
VOK_UTF8_AVX2 inline __m256i at_least(__m256i a, uint32_t b) {
  const __m256i vb = _mm256_set1_epi32(static_cast<int>(b));
  return _mm256_cmpeq_epi32(_mm256_max_epu32(a, vb), a);
}

VOK_UTF8_AVX2 inline unsigned lanes(__m256i m) {
  return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
}

// One window at in (16 bytes readable, room for kWindow units at out): the
// input bytes it took, and the units written to `units`; 0 when the vector
// cannot settle it (nothing written).
template <class Map>
__attribute__((always_inline)) VOK_UTF8_AVX2 inline size_t window(
    const unsigned char *in, unsigned char *out, const Flags &flags,
    uint64_t &questions, size_t &units) {
  // Only whole characters: a lead of two or more bytes in the last lane,
  // or of three in the one before, begins the next window.
  const size_t take = in[7] >= 0xC0 ? 7 : in[6] >= 0xE0 ? 6 : 8;
  const unsigned inside = (1u << take) - 1;
  // The lead that begins the next window is checked too: a continuation
  // wanted there means a character before it was cut short.
  const unsigned checked = ((2u << take) - 1) & 0xFFu;

  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
  const __m256i b0 = bytes_at(v);
  const __m256i b1 = bytes_at(_mm_srli_si128(v, 1));
  const __m256i b2 = bytes_at(_mm_srli_si128(v, 2));
  // The bytes one and two before each lane; the window begins a character,
  // so what lies before it asks for no continuation.
  const __m256i p1 = bytes_at(_mm_slli_si128(v, 1));
  const __m256i p2 = bytes_at(_mm_slli_si128(v, 2));

  const __m256i c0 = _mm256_set1_epi32(0xC0);
  const __m256i cont =
      _mm256_cmpeq_epi32(_mm256_and_si256(b0, c0), _mm256_set1_epi32(0x80));
  const __m256i wanted =
      _mm256_or_si256(at_least(p1, 0xC0), at_least(p2, 0xE0));
  // Leads that begin nothing here: C0, C1 and F0 up (four bytes or none).
  const __m256i lead2 = at_least(b0, 0xC0);
  const __m256i lead3 = at_least(b0, 0xE0);
  __m256i bad = _mm256_xor_si256(cont, wanted);
  bad = _mm256_or_si256(
      bad, _mm256_andnot_si256(at_least(b0, 0xC2), lead2));  // C0, C1
  bad = _mm256_or_si256(bad, at_least(b0, 0xF0));
  bad = _mm256_or_si256(
      bad, _mm256_and_si256(_mm256_cmpeq_epi32(b0, _mm256_set1_epi32(0xE0)),
                            _mm256_cmpgt_epi32(_mm256_set1_epi32(0xA0), b1)));
  // An encoded surrogate (ED A0..BF) decodes to U+D800..U+DFFF, which the
  // flat table marks illegal, as U+FFFE and U+FFFF.
  const __m256i starts = _mm256_andnot_si256(cont, _mm256_set1_epi32(-1));
  if (flags.stop_at_nul) {
    bad = _mm256_or_si256(bad, _mm256_cmpeq_epi32(b0, _mm256_setzero_si256()));
  }
  if ((lanes(bad) & checked) != 0) return 0;

  // Each lane decoded as the character its lead begins.
  const __m256i low6 = _mm256_set1_epi32(0x3F);
  const __m256i t1 = _mm256_and_si256(b1, low6);
  const __m256i two = _mm256_or_si256(
      _mm256_slli_epi32(_mm256_and_si256(b0, _mm256_set1_epi32(0x1F)), 6), t1);
  const __m256i three = _mm256_or_si256(
      _mm256_or_si256(
          _mm256_slli_epi32(_mm256_and_si256(b0, _mm256_set1_epi32(0x0F)), 12),
          _mm256_slli_epi32(t1, 6)),
      _mm256_and_si256(b2, low6));
  __m256i code = _mm256_blendv_epi8(b0, two, lead2);
  code = _mm256_blendv_epi8(code, three, lead3);

  const unsigned begin = lanes(starts) & inside;
  const __m256i pack = _mm256_cvtepu8_epi32(
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&kPack[begin])));
  code = _mm256_permutevar8x32_epi32(code, pack);
  alignas(32) uint32_t cps[kWindow];
  _mm256_store_si256(reinterpret_cast<__m256i *>(cps), code);
  alignas(32) uint32_t entries[kWindow];
#pragma GCC unroll 8
  for (size_t k = 0; k < kWindow; ++k) entries[k] = Map::flat[cps[k]];
  __m256i e = _mm256_load_si256(reinterpret_cast<const __m256i *>(entries));

  const size_t n = static_cast<size_t>(__builtin_popcount(begin));
  const __m256i used =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)),
                         _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i marked = _mm256_and_si256(at_least(e, Map::kFlatNoCode), used);
  if (!_mm256_testz_si256(marked, marked)) {
    const __m256i illegal = _mm256_cmpeq_epi32(
        e, _mm256_set1_epi32(static_cast<int>(Map::kFlatIllegal)));
    if (flags.non_identical_policy || !_mm256_testz_si256(illegal, marked)) {
      return 0;
    }
    e = _mm256_blendv_epi8(e, _mm256_set1_epi32(kQuestionMark), marked);
    questions += static_cast<uint64_t>(__builtin_popcount(lanes(marked)));
  }
  _mm256_maskstore_epi32(reinterpret_cast<int *>(out), used, e);
  units = n;
  return take;
}

// 32 ASCII bytes widened to their units as they are, or else one window.
template <class Map>
VOK_UTF8_AVX2 size_t step(const unsigned char *in, unsigned char *out,
                          const Flags &flags, uint64_t &questions,
                          size_t &units) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
  bool ascii = _mm256_movemask_epi8(a) == 0;
  if (ascii && flags.stop_at_nul) {
    const __m256i z = _mm256_cmpeq_epi8(a, _mm256_setzero_si256());
    ascii = _mm256_testz_si256(z, z) != 0;
  }
  if (!ascii) return window<Map>(in, out, flags, questions, units);
  auto *q = reinterpret_cast<__m256i *>(out);
  const __m128i lo = _mm256_castsi256_si128(a);
  const __m128i hi = _mm256_extracti128_si256(a, 1);
  _mm256_storeu_si256(q, _mm256_cvtepu8_epi32(lo));
  _mm256_storeu_si256(q + 1, _mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8)));
  _mm256_storeu_si256(q + 2, _mm256_cvtepu8_epi32(hi));
  _mm256_storeu_si256(q + 3, _mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8)));
  units = kAscii;
  return kAscii;
}

template <class Map>
Run kernel(const unsigned char *in, size_t inleft, unsigned char *out,
           size_t units, const Flags &flags, uint64_t &questions) {
  return window_kernel<Map, kAscii, kAscii>(in, inleft, out, units, flags,
                                            questions, WindowStep<step<Map>>());
}

#undef VOK_UTF8_AVX2

}  // namespace vok::utf8_input::avx2

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_UTF8_INPUT_KERNEL_AVX2_H
