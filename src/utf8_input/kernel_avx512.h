// The AVX-512 kernel of the modules that read UTF-8, for a target's Map,
// on CPUs with AVX-512 VBMI and VBMI2. A target with a UTF-32 kernel to run
// over decoded code points (Map::Utf32Kernel) takes the two passes of
// kernel_avx512_two_pass.h. The others take the input in windows of 64
// bytes, each decoded and looked up by itself. The window is validated
// with its bytes' classes as 64-bit masks: every continuation byte stands
// exactly where a lead one or two bytes before asks for one, no lead begins
// nothing (C0, C1) or four bytes (F0 up), no E0 is followed by an overlong
// second byte (an encoded surrogate decodes to a value the flat table
// marks illegal, as U+FFFE and U+FFFF are). The positions where the first
// 32 characters begin are packed by a byte compress; two byte permutes put
// each one's first and second, and its third byte into 16-bit lanes, where
// all 32 are decoded at once, then looked up and written
// (kernel_avx512_lookup.h). A window stops before a character that its end
// cuts, and takes at most 32 characters, so that every window of text
// takes the same steps (no branch on the count); the end and the count
// come from bit operations on the masks, as a window of text ends in a
// lead byte about as often as not. 64 ASCII bytes are widened as they are.
// What the vector does not settle (anything ill-formed, a four-byte
// sequence, a table marker that needs the reader, a NUL in string mode)
// takes one character the portable way, which stops the run where the
// reader must take over.
#ifndef VOK_UTF8_INPUT_KERNEL_AVX512_H
#define VOK_UTF8_INPUT_KERNEL_AVX512_H

#include "utf8_input/kernel_avx512_decode.h"
#include "utf8_input/kernel_avx512_lookup.h"
#include "utf8_input/kernel_avx512_two_pass.h"
#include "utf8_input/utf8_kernel.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <type_traits>

namespace vok::utf8_input::avx512 {

constexpr size_t kWindow = 64;  // input bytes one window reads and takes

// The windows of the one-pass kernel for a target's Map.
template <class Map>
class Windows {
  static_assert(sizeof(typename Map::Entry) == 4, "lookups of 32-bit entries");

 public:
  // One window at in (kWindow bytes readable, room for kWindow units at
  // out): the input bytes taken and the units written to `units`; 0 when
  // the vector settles nothing (nothing written).
  VOK_UTF8_AVX512 size_t operator()(const unsigned char *in, unsigned char *out,
                                    const Flags &flags, uint64_t &questions,
                                    size_t &units) const {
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
    const uint64_t lead2 = at_least(v, 0xC0);
    const uint64_t lead3 = at_least(v, 0xE0);
    // Only whole characters: a lead of two or more bytes in the last byte,
    // or of three in the one before, begins the next window.
    const uint64_t cut2 = lead2 >> 63;
    const uint64_t cut3 = (lead3 >> 62) & 1 & ~cut2;
    const auto take = static_cast<unsigned>(kWindow - cut2 - 2 * cut3);
    const uint64_t inside = _bzhi_u64(~uint64_t{0}, take);
    // The lead that begins the next window is checked too: a continuation
    // wanted there means a character before it was cut short.
    const uint64_t checked = _bzhi_u64(~uint64_t{0}, take + 1);

    const uint64_t cont = high & ~lead2;
    const uint64_t wanted = lead2 << 1 | lead3 << 2;
    const uint64_t overlong =
        _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)))
            << 1 &
        ~at_least(v, 0xA0);
    const uint64_t bad = (cont ^ wanted) | (lead2 & ~at_least(v, 0xC2)) |
                         at_least(v, 0xF0) | overlong | nul;
    if ((bad & checked) != 0) return 0;

    // At most kChars characters: the lead of the one after them, if any,
    // ends the window.
    Chars c;
    c.begin = ~cont & inside;
    const uint64_t next = _pdep_u64(uint64_t{1} << kChars, c.begin);
    c.end = std::min(take, static_cast<unsigned>(_tzcnt_u64(next)));
    c.n = static_cast<unsigned>(__builtin_popcountll(c.begin & (next - 1)));
    c.wide = static_cast<uint32_t>(_pext_u64(lead2, c.begin));

    const __m512i iota = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
        45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
        27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
        9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i at = _mm512_maskz_compress_epi8(c.begin, iota);
    // Byte pair c picks the position where character c begins, twice; with
    // 0 and 1 added, its first and second bytes, with 2 and 3 its third
    // and the one after.
    const __m512i spread = _mm512_set_epi8(
        31, 31, 30, 30, 29, 29, 28, 28, 27, 27, 26, 26, 25, 25, 24, 24, 23, 23,
        22, 22, 21, 21, 20, 20, 19, 19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14,
        13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3,
        3, 2, 2, 1, 1, 0, 0);
    const __m512i pick =
        _mm512_add_epi8(permute(spread, at), _mm512_set1_epi16(0x0100));
    const __m512i code =
        decode(permute(pick, v),
               permute(_mm512_add_epi8(pick, _mm512_set1_epi8(2)), v), c.wide,
               static_cast<__mmask32>(_pext_u64(lead3, c.begin)));
    return wide_units<Map>(code, c, out, flags, questions, units);
  }
};

// The windows inlined into the run (flatten). Runs too short for a window
// go the portable way.
template <class Map>
__attribute__((flatten)) VOK_UTF8_AVX512 Run
kernel(const unsigned char *in, size_t inleft, unsigned char *out, size_t units,
       const Flags &flags, uint64_t &questions) {
  if constexpr (!std::is_void_v<typename Map::Utf32Kernel>) {
    return two_pass_kernel<Map>(in, inleft, out, units, flags, questions);
  } else {
    if (inleft < kWindow || units < kWindow || flags.restore_hex) {
      return portable_kernel<Map>(in, inleft, out, units, flags, questions);
    }
    return window_kernel<Map, kWindow, kWindow>(in, inleft, out, units, flags,
                                                questions, Windows<Map>());
  }
}

#undef VOK_UTF8_AVX512

}  // namespace vok::utf8_input::avx512

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_UTF8_INPUT_KERNEL_AVX512_H
