// The AVX-512 kernel of the modules that read UTF-8, for a target's Map,
// on CPUs with AVX-512 VBMI and VBMI2. It takes the input 64 bytes at a
// time. The window is validated with its bytes' classes as 64-bit masks:
// every continuation byte stands exactly where a lead one or two bytes
// before asks for one, no lead begins nothing (C0, C1) or four bytes (F0
// up), no E0 is followed by an overlong second byte (an encoded surrogate
// decodes to a value the flat table marks illegal, as U+FFFE and U+FFFF
// are). The positions where characters begin are packed by a byte
// compress, and three byte permutes put each character's first, second
// and third byte side by side; sixteen characters at a time are then
// widened, decoded, looked up in the flat table and written with a masked
// store, '?' (counted) for characters without code when no policy is asked
// for. A window stops before a character that its end cuts; 64 ASCII bytes
// are widened as they are. What the vector does not settle (anything
// ill-formed, a four-byte sequence, a table marker that needs the reader, a
// NUL in string mode) takes one character the portable way, which stops
// the run where the reader must take over.
#ifndef VOK_UTF8_INPUT_KERNEL_AVX512_H
#define VOK_UTF8_INPUT_KERNEL_AVX512_H

#include "utf8_input/utf8_kernel.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

namespace vok::utf8_input::avx512 {

#define VOK_UTF8_AVX512                                                      \
  __attribute__((                                                            \
      target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,popcnt," \
             "bmi,bmi2")))

constexpr size_t kWindow = 64;  // input bytes one window reads and takes
constexpr size_t kGroup = 16;   // characters decoded and looked up at once

// Sixteen bytes as sixteen 32-bit lanes. The zero-masking forms with every
// lane selected are the plain operations; GCC 12 takes the plain
// intrinsics' undefined sources for uninitialized reads.
VOK_UTF8_AVX512 inline __m512i widen(__m128i v) {
  return _mm512_maskz_cvtepu8_epi32(0xFFFF, v);
}
VOK_UTF8_AVX512 inline __m512i shl(__m512i v, unsigned n) {
  return _mm512_maskz_slli_epi32(0xFFFF, v, n);
}
VOK_UTF8_AVX512 inline __m512i permute(__m512i index, __m512i v) {
  return _mm512_maskz_permutexvar_epi8(~uint64_t{0}, index, v);
}

// Bytes of v at or above b, unsigned.
VOK_UTF8_AVX512 inline uint64_t at_least(__m512i v, int b) {
  return _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(b)));
}

// Lane K of each of the four chains of entries (see entries): the entry
// of code point 4c + K into lane K of chain c. The lane is a template
// argument, as the insert takes only a constant.
template <class Map, int K>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline void insert_lane(
    __m128i (&q)[4], const uint32_t *cps) {
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    const auto v = Map::flat[cps[4 * c + K]];
    if constexpr (sizeof(typename Map::Entry) == 2) {
      q[c] = _mm_insert_epi16(q[c], v, K);
    } else {
      q[c] = _mm_insert_epi32(q[c], static_cast<int>(v), K);
    }
  }
}

// The table entries of sixteen code points, as 32-bit lanes: each goes
// from the table into its lane in one instruction (a load and an insert),
// in four independent chains, with no round trip through memory.
template <class Map>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline __m512i entries(
    const uint32_t *cps) {
  __m128i q[4];
  for (int c = 0; c < 4; ++c) q[c] = _mm_setzero_si128();
  insert_lane<Map, 0>(q, cps);
  insert_lane<Map, 1>(q, cps);
  insert_lane<Map, 2>(q, cps);
  insert_lane<Map, 3>(q, cps);
  if constexpr (sizeof(typename Map::Entry) == 2) {
    // Four 16-bit entries per chain, in its low half.
    const __m256i e16 = _mm256_setr_m128i(_mm_unpacklo_epi64(q[0], q[1]),
                                          _mm_unpacklo_epi64(q[2], q[3]));
    return _mm512_maskz_cvtepu16_epi32(0xFFFF, e16);
  } else {
    const __m256i lo = _mm256_setr_m128i(q[0], q[1]);
    const __m256i hi = _mm256_setr_m128i(q[2], q[3]);
    // The masked forms, whose pass-through is given (see widen).
    const __m512i z = _mm512_setzero_si512();
    const __m512i low = _mm512_mask_inserti64x4(z, 0xFF, z, lo, 0);
    return _mm512_mask_inserti64x4(low, 0xFF, low, hi, 1);
  }
}

// Sixteen characters given by their first, second and third bytes (lanes
// c of b0, b1, b2; what follows a shorter character is ignored) looked up,
// and the first `n` written to out. False, with nothing written, when one
// of them needs the reader.
template <class Map>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline bool group(
    __m128i c0, __m128i c1, __m128i c2, unsigned n, unsigned char *out,
    const Flags &flags, uint64_t &questions) {
  const __m512i b0 = widen(c0);
  const __m512i t1 = _mm512_and_si512(widen(c1), _mm512_set1_epi32(0x3F));
  const __m512i t2 = _mm512_and_si512(widen(c2), _mm512_set1_epi32(0x3F));
  const __mmask16 lead2 = _mm512_cmpge_epu32_mask(b0, _mm512_set1_epi32(0xC0));
  const __mmask16 lead3 = _mm512_cmpge_epu32_mask(b0, _mm512_set1_epi32(0xE0));
  const __m512i two = _mm512_or_si512(
      shl(_mm512_and_si512(b0, _mm512_set1_epi32(0x1F)), 6), t1);
  const __m512i three = _mm512_or_si512(
      _mm512_or_si512(shl(_mm512_and_si512(b0, _mm512_set1_epi32(0x0F)), 12),
                      shl(t1, 6)),
      t2);
  __m512i code = _mm512_mask_mov_epi32(b0, lead2, two);
  code = _mm512_mask_mov_epi32(code, lead3, three);

  alignas(64) uint32_t cps[kGroup];
  _mm512_store_si512(cps, code);
  const __m512i e0 = entries<Map>(cps);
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

// One window at in (kWindow bytes readable, room for kWindow units at out):
// the input bytes taken and the units written to `units`; 0 when the vector
// settles nothing (nothing written). A group that needs the reader ends the
// window before its first character.
template <class Map>
VOK_UTF8_AVX512 size_t window(const unsigned char *in, unsigned char *out,
                              const Flags &flags, uint64_t &questions,
                              size_t &units) {
  const __m512i v = _mm512_loadu_si512(in);
  const uint64_t high = _mm512_movepi8_mask(v);
  const uint64_t nul = flags.stop_at_nul ? _mm512_testn_epi8_mask(v, v) : 0;
  if (high == 0 && nul == 0) {
    for (int part = 0; part < 4; ++part) {
      _mm512_storeu_si512(
          out + 64 * part,
          widen(_mm_loadu_si128(
              reinterpret_cast<const __m128i *>(in + 16 * part))));
    }
    units = kWindow;
    return kWindow;
  }
  // Only whole characters: a lead of two or more bytes in the last byte, or
  // of three in the one before, begins the next window.
  const unsigned take = in[63] >= 0xC0 ? 63 : in[62] >= 0xE0 ? 62 : 64;
  const uint64_t inside = take == 64 ? ~uint64_t{0} : (uint64_t{1} << take) - 1;
  // The lead that begins the next window is checked too: a continuation
  // wanted there means a character before it was cut short.
  const uint64_t checked = take == 64 ? inside : (inside << 1) | 1;

  const uint64_t lead2 = at_least(v, 0xC0);
  const uint64_t lead3 = at_least(v, 0xE0);
  const uint64_t cont = high & ~lead2;
  const uint64_t wanted = lead2 << 1 | lead3 << 2;
  const uint64_t overlong =
      _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)))
          << 1 &
      ~at_least(v, 0xA0);
  const uint64_t bad = (cont ^ wanted) | (lead2 & ~at_least(v, 0xC2)) |
                       at_least(v, 0xF0) | overlong | nul;
  if ((bad & checked) != 0) return 0;

  const uint64_t begin = ~cont & inside;
  const unsigned n = static_cast<unsigned>(__builtin_popcountll(begin));
  const __m512i iota = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
      45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
      27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
      8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i at = _mm512_maskz_compress_epi8(begin, iota);
  const __m512i one = _mm512_set1_epi8(1);
  const __m512i at1 = _mm512_add_epi8(at, one);
  // Each character's bytes, by the position where it begins.
  alignas(64) unsigned char starts[kWindow], first[kWindow], second[kWindow],
      third[kWindow];
  _mm512_store_si512(starts, at);
  _mm512_store_si512(first, permute(at, v));
  _mm512_store_si512(second, permute(at1, v));
  _mm512_store_si512(third, permute(_mm512_add_epi8(at1, one), v));
  auto chunk = [](const unsigned char *p) {
    return _mm_load_si128(reinterpret_cast<const __m128i *>(p));
  };
  size_t done = 0;
  for (unsigned g = 0; g * kGroup < n; ++g) {
    const unsigned m = n - g * kGroup < kGroup ? n - g * kGroup : kGroup;
    if (!group<Map>(chunk(first + done), chunk(second + done),
                    chunk(third + done), m, out + done * kUnit, flags,
                    questions)) {
      units = done;
      return done == 0 ? 0 : starts[done];
    }
    done += m;
  }
  units = n;
  return take;
}

template <class Map>
Run kernel(const unsigned char *in, size_t inleft, unsigned char *out,
           size_t units, const Flags &flags, uint64_t &questions) {
  return window_kernel<Map, kWindow, kWindow, window<Map>>(
      in, inleft, out, units, flags, questions);
}

#undef VOK_UTF8_AVX512

}  // namespace vok::utf8_input::avx512

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_UTF8_INPUT_KERNEL_AVX512_H
