// The AVX-512 kernel of the modules that read UTF-8 for a target whose flat
// table has 16-bit entries and that has a UTF-32 kernel (the PCK target's,
// Map::Utf32Kernel in targets.h), on CPUs with AVX-512 VBMI and VBMI2. It
// works in two passes over blocks of up to kBlockUnits characters: the
// block is decoded to code points (16-bit units) in a buffer on the stack,
// which stays in the L1 cache, and looked up from there (lookup_block);
// from where an entry needs more than a store, the target's UTF-32 kernel
// converts the rest of the block, and where that kernel stops (a character
// that needs the reader), the input cursor is found again by counting the
// characters' lead bytes. Decoding is vector work and the lookups are
// loads, and no window waits on a lookup. 16-bit code points, against the
// 32-bit units the UTF-32 kernel reads, halve the stores of the decoding
// and the loads of the lookups: 3 to 9 % faster on Japanese text.
//
// Decoding goes through the input at a fixed stride of kStride bytes: each
// window takes the characters whose lead byte lies in its 64 bytes and
// reads the up to two bytes after them from the next 64, so that where a
// window begins never depends on what the window before it found; the
// block cursor advances by the number of characters, a popcount, and
// windows run side by side in the core. The continuation bytes that a
// window's last character leaves in the next window are carried as a
// two-bit mask: the window checks they are there, the next one takes them
// as wanted. A window is validated with its bytes' classes as 64-bit
// masks: every continuation byte stands exactly where a lead one or two
// bytes before asks for one, no lead begins nothing (C0, C1) or four bytes
// (F0 up), no E0 is followed by an overlong second byte (an encoded
// surrogate decodes to a value the flat table marks illegal, as U+FFFE and
// U+FFFF are). The positions where its characters begin are packed by a
// byte compress; byte permutes put each one's first and second, and its
// third byte into 16-bit lanes, where 32 are decoded at once (decode in
// kernel_avx512_decode.h), a second 32 only when the window holds more.
// 64 ASCII bytes are widened as they are. The last window of the input
// reads only the bytes there are (masked loads). A window with something
// the vector does not settle (anything ill-formed, a four-byte sequence, a
// character cut by the end of the input) ends the block before the
// character in which it lies (or the one before, where the masks do not
// tell which), and that character goes the portable way, which stops the
// run where the reader must take over; so does the character at which the
// UTF-32 kernel stops. After such a stop blocks
// begin short and double up to kBlockUnits, so that text with many stops
// is not decoded again and again.
#ifndef VOK_UTF8_INPUT_KERNEL_AVX512_TWO_PASS_H
#define VOK_UTF8_INPUT_KERNEL_AVX512_TWO_PASS_H

#include "utf8_input/kernel_avx512_decode.h"
#include "utf8_input/utf8_kernel.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace vok::utf8_input::avx512 {

constexpr size_t kStride = 64;  // input bytes whose characters a window takes
constexpr size_t kBlockUnits = 1024;  // most characters of one block
constexpr size_t kFirstBlock = 64;    // characters of the block after a stop
constexpr size_t kReadAhead = 2048;   // input bytes fetched ahead
constexpr size_t kWriteAhead = 4096;  // output bytes fetched ahead for writing

// What one window decoded: the input bytes and characters it took, the
// continuation bytes of its last character that lie past its kStride
// bytes (bit 0 and bit 1 for the next two), and whether it took all its
// characters (when not, it ends before the character that needs the
// portable way, and carries nothing).
struct Decoded {
  size_t took;
  size_t units;
  unsigned carry;
  bool whole;
};

// The window at in, `left` bytes readable (at least 2 * kStride unless
// kLast), whose first bytes that `carry` marks belong to the character
// before it: its characters' code points as 32-bit units at cp (room for
// kStride units).
template <bool kLast>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline Decoded decode_window(
    const unsigned char *in, size_t left, unsigned carry, uint16_t *cp) {
  uint64_t inside = ~uint64_t{0};  // the window's bytes that exist
  __m512i v, next;
  if constexpr (kLast) {
    if (left < kStride) inside = _bzhi_u64(inside, static_cast<unsigned>(left));
    v = _mm512_maskz_loadu_epi8(inside, in);
    next = left > kStride
               ? _mm512_maskz_loadu_epi8(
                     _bzhi_u64(~uint64_t{0},
                               static_cast<unsigned>(left - kStride)),
                     in + kStride)
               : _mm512_setzero_si512();
  } else {
    v = _mm512_loadu_si512(in);
    next = _mm512_loadu_si512(in + kStride);
  }
  const uint64_t high = _mm512_movepi8_mask(v);
  if (high == 0 && (!kLast || left >= kStride)) {
    for (size_t part = 0; part < 2; ++part) {
      _mm512_storeu_si512(
          cp + 32 * part,
          _mm512_maskz_cvtepu8_epi16(
              ~0u, _mm256_loadu_si256(
                       reinterpret_cast<const __m256i *>(in + 32 * part))));
    }
    return {kStride, kStride, 0, true};
  }
  const uint64_t lead2 = at_least(v, 0xC0);
  const uint64_t lead3 = at_least(v, 0xE0);
  const uint64_t cont = high & ~lead2;
  const uint64_t wanted = lead2 << 1 | lead3 << 2 | carry;
  // Wanted in the next window: byte 0 by a lead of two or more bytes in
  // byte 63 or one of three in byte 62, byte 1 by one of three in byte 63.
  const auto carry_out = static_cast<unsigned>(lead2 >> 63 | lead3 >> 62);
  const auto next_cont = static_cast<unsigned>(_mm512_mask_cmpeq_epi8_mask(
      3, _mm512_and_si512(next, _mm512_set1_epi8(static_cast<char>(0xC0))),
      _mm512_set1_epi8(static_cast<char>(0x80))));
  const uint64_t e0 =
      _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
  // An E0 in byte 63 is sent the portable way rather than checked against
  // the next window (a fault at its own byte).
  const uint64_t overlong =
      (e0 << 1 & ~at_least(v, 0xA0)) | (e0 & uint64_t{1} << 63);
  // Faults in the next window's bytes count as faults in byte 63.
  const uint64_t bad = (((cont ^ wanted) | (lead2 & ~at_least(v, 0xC2)) |
                         at_least(v, 0xF0) | overlong) &
                        inside) |
                       (wanted & ~inside) |
                       (uint64_t{(carry_out & ~next_cont) != 0} << 63);
  uint64_t begin = ~cont & inside;
  Decoded d{kStride, 0, carry_out, true};
  if (kLast && left < kStride) d.took = left;
  if (bad != 0) {
    // Only the characters before the one in which the first fault lies:
    // those that begin before the last lead below it.
    const auto fault = static_cast<unsigned>(_tzcnt_u64(bad));
    const uint64_t below = begin & _bzhi_u64(~uint64_t{0}, fault);
    if (below == 0) {
      return {static_cast<size_t>(__builtin_popcount(carry)), 0, 0, false};
    }
    const auto last = static_cast<unsigned>(63 - __builtin_clzll(below));
    begin &= _bzhi_u64(~uint64_t{0}, last);
    d = {last, 0, 0, false};
  }
  d.units = static_cast<size_t>(__builtin_popcountll(begin));
  if (d.units == 0) return d;
  const uint64_t wide = _pext_u64(lead2, begin);
  const uint64_t three = _pext_u64(lead3, begin);
  const __m512i iota = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
      45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
      27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
      8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i at = _mm512_maskz_compress_epi8(begin, iota);
  // Byte pair c picks the position where character c of the group begins,
  // twice; with 0 and 1 added, its first and second bytes, with 2 and 3
  // its third and the one after (from the next window past byte 63).
  const __m512i spread = _mm512_set_epi8(
      31, 31, 30, 30, 29, 29, 28, 28, 27, 27, 26, 26, 25, 25, 24, 24, 23, 23,
      22, 22, 21, 21, 20, 20, 19, 19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14,
      13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3,
      2, 2, 1, 1, 0, 0);
  for (unsigned group = 0; group < 2; ++group) {
    const __m512i pick = _mm512_add_epi8(
        permute(_mm512_add_epi8(
                    spread, _mm512_set1_epi8(static_cast<char>(32 * group))),
                at),
        _mm512_set1_epi16(0x0100));
    const __m512i code =
        decode(_mm512_permutex2var_epi8(v, pick, next),
               _mm512_permutex2var_epi8(
                   v, _mm512_add_epi8(pick, _mm512_set1_epi8(2)), next),
               static_cast<__mmask32>(wide >> (32 * group)),
               static_cast<__mmask32>(three >> (32 * group)));
    _mm512_storeu_si512(cp + 32 * group, code);
    if (d.units <= 32) break;
  }
  return d;
}

// The position of the lead of character `chars` (counted from 0) in the
// `left` bytes at p, which hold more characters than that, all whole and
// well-formed but for continuation bytes at p of a character before them,
// which are no leads.
VOK_UTF8_AVX512 inline size_t bytes_of_chars(const unsigned char *p,
                                             size_t chars, size_t left) {
  size_t at = 0;
  for (;;) {
    const uint64_t there =
        left - at >= 64
            ? ~uint64_t{0}
            : _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(left - at));
    const __m512i v = _mm512_maskz_loadu_epi8(there, p + at);
    const uint64_t leads =
        there &
        ~_mm512_cmpeq_epi8_mask(
            _mm512_and_si512(v, _mm512_set1_epi8(static_cast<char>(0xC0))),
            _mm512_set1_epi8(static_cast<char>(0x80)));
    const auto n = static_cast<size_t>(__builtin_popcountll(leads));
    if (chars < n) {
      return at + _tzcnt_u64(_pdep_u64(uint64_t{1} << chars, leads));
    }
    chars -= n;
    at += 64;
  }
}

// The table entries of the eight code points at p in eight 16-bit lanes,
// each loaded and inserted in one instruction, in two chains of four.
template <class Map>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline __m128i entries8(
    const uint16_t *p) {
  const auto *t = Map::flat;
  uint64_t x0, x1;
  std::memcpy(&x0, p, sizeof x0);
  std::memcpy(&x1, p + 4, sizeof x1);
  const __m128i z = _mm_setzero_si128();
  __m128i a = _mm_insert_epi16(z, t[x0 & 0xFFFF], 0);
  __m128i b = _mm_insert_epi16(z, t[x1 & 0xFFFF], 0);
  a = _mm_insert_epi16(a, t[(x0 >> 16) & 0xFFFF], 1);
  b = _mm_insert_epi16(b, t[(x1 >> 16) & 0xFFFF], 1);
  a = _mm_insert_epi16(a, t[(x0 >> 32) & 0xFFFF], 2);
  b = _mm_insert_epi16(b, t[(x1 >> 32) & 0xFFFF], 2);
  a = _mm_insert_epi16(a, t[x0 >> 48], 3);
  b = _mm_insert_epi16(b, t[x1 >> 48], 3);
  return _mm_unpacklo_epi64(a, b);
}

// The second pass: the output units of the m code points at cp (16-bit,
// each below U+10000). 32 ASCII code points are their own units, as in the
// target's UTF-32 kernel; the others are looked up sixteen at a time. From
// the first sixteen with an entry that needs more than a store (a marker:
// bit 15, which no unit has; with string mode a U+0000), and for the last
// fewer than sixteen, the target's UTF-32 kernel takes over, which settles
// every case. Returns m, or as many as that kernel took.
template <class Map, size_t kMost>
__attribute__((always_inline)) VOK_UTF8_AVX512 inline size_t lookup_block(
    const uint16_t *cp, size_t m, unsigned char *out,
    const utf32_input::Flags &flags, uint64_t &questions) {
  static_assert(sizeof(typename Map::Entry) == 2, "16-bit entries");
  static_assert(
      (Map::kFlatNoCode & 0x8000) != 0 && (Map::kFlatIllegal & 0x8000) != 0,
      "bit 15 marks the markers");
  const __m256i bit15 = _mm256_set1_epi16(static_cast<short>(0x8000));
  const __m256i nul = _mm256_set1_epi16(flags.stop_at_nul ? 1 : 0);
  const __m512i not_ascii = _mm512_set1_epi16(static_cast<short>(0xFF80));
  // Sixteen units looked up and written; false, with nothing written, if
  // one needs more than a store: a marker (bit 15, which no unit has), or
  // with string mode the 0 of U+0000, which less one sets bit 15.
  auto sixteen = [&](size_t at) VOK_UTF8_AVX512 {
    const __m256i e =
        _mm256_inserti128_si256(_mm256_castsi128_si256(entries8<Map>(cp + at)),
                                entries8<Map>(cp + at + 8), 1);
    if (!_mm256_testz_si256(_mm256_sub_epi16(e, nul), bit15)) return false;
    _mm512_storeu_si512(out + at * kUnit,
                        _mm512_maskz_cvtepu16_epi32(0xFFFF, e));
    return true;
  };
  size_t i = 0;
  while (i + 32 <= m) {
    const __m512i c = _mm512_loadu_si512(cp + i);
    // 32 ASCII code points are their own units, as in the UTF-32 kernel;
    // with string mode only without a U+0000.
    if (_mm512_test_epi16_mask(c, not_ascii) == 0 &&
        (!flags.stop_at_nul || _mm512_testn_epi16_mask(c, c) == 0)) {
      _mm512_storeu_si512(out + i * kUnit,
                          _mm512_maskz_cvtepu16_epi32(0xFFFF, low_half(c)));
      _mm512_storeu_si512(out + (i + 16) * kUnit,
                          _mm512_maskz_cvtepu16_epi32(0xFFFF, high_half(c)));
      i += 32;
      continue;
    }
    if (!sixteen(i)) break;
    i += 16;
    if (!sixteen(i)) break;
    i += 16;
  }
  if (i + 16 <= m && sixteen(i)) i += 16;
  if (i == m) return m;
  alignas(64) uint32_t wide[kMost];
  for (size_t u = i; u < m; ++u) wide[u - i] = cp[u];
  utf32_input::Flags f = flags;
  f.input_units = m - i;
  return i +
         Map::Utf32Kernel::run(reinterpret_cast<const unsigned char *>(wide),
                               out + i * kUnit, m - i, f, questions);
}

// The two passes for a target's Map, over as much of the input as there is
// room for; the portable kernel where a block stops and where less output
// room is left than one window may need.
template <class Map>
__attribute__((flatten)) VOK_UTF8_AVX512 Run
two_pass_kernel(const unsigned char *in, size_t inleft, unsigned char *out,
                size_t units, const Flags &flags, uint64_t &questions) {
  if (flags.restore_hex) {
    return portable_kernel<Map>(in, inleft, out, units, flags, questions);
  }
  const utf32_input::Flags utf32{true, flags.non_identical_policy,
                                 flags.stop_at_nul, false, 0};
  alignas(64) uint16_t cp[kBlockUnits];
  size_t i = 0, k = 0, cap = kFirstBlock;
  unsigned carry = 0;
  while (i < inleft && units - k >= kStride) {
    const size_t start = i;
    const size_t room = std::min(cap, units - k);
    size_t m = 0;
    bool whole = true;
    while (whole && m + kStride <= room && i < inleft) {
      // Ahead of what the block reads and of where it writes (prefetches
      // never fault, past the buffers too).
      _mm_prefetch(reinterpret_cast<const char *>(in + i) + kReadAhead,
                   _MM_HINT_T0);
      unsigned char *ahead = out + (k + m) * kUnit + kWriteAhead;
      __builtin_prefetch(ahead, 1, 3);
      __builtin_prefetch(ahead + 64, 1, 3);
      const Decoded d =
          inleft - i >= 2 * kStride
              ? decode_window<false>(in + i, inleft - i, carry, cp + m)
              : decode_window<true>(in + i, inleft - i, carry, cp + m);
      i += d.took;
      m += d.units;
      carry = d.carry;
      whole = d.whole;
    }
    const size_t c = m == 0 ? 0
                            : lookup_block<Map, kBlockUnits>(
                                  cp, m, out + k * kUnit, utf32, questions);
    k += c;
    if (c == m && whole) {
      cap = std::min(2 * cap, kBlockUnits);
      continue;
    }
    if (c < m) i = start + bytes_of_chars(in + start, c, inleft - start);
    carry = 0;
    cap = kFirstBlock;
    const Run one = portable_kernel<Map>(in + i, inleft - i, out + k * kUnit, 1,
                                         flags, questions);
    if (one.units == 0) return {i, k};
    i += one.consumed;
    k += one.units;
  }
  // What the last window carried belongs to a character taken.
  i += static_cast<size_t>(__builtin_popcount(carry));
  if (i == inleft) return {i, k};
  const Run rest = portable_kernel<Map>(in + i, inleft - i, out + k * kUnit,
                                        units - k, flags, questions);
  return {i + rest.consumed, k + rest.units};
}

}  // namespace vok::utf8_input::avx512

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_UTF8_INPUT_KERNEL_AVX512_TWO_PASS_H
