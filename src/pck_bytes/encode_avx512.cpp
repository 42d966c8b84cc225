// The AVX-512 kernel of PCK wide characters to PCK bytes: the block kernel
// of the byte output room (byte_output/avx512_blocks.h) with PCK's encoder
// of sixteen units and of thirty-two, the tests and the bytes of the AVX2
// kernel (encode_avx2.cpp) on mask registers: a single byte 0x00-0x7F or
// 0xA1-0xDF, or a two-byte value whose code by the arithmetic of
// vok_pckwchar.h has a legal trail byte, written as the lead then the trail
// byte.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include "byte_output/avx512_blocks.h"
#include "pck_bytes/pck_encoder.h"

namespace vok::pck_bytes {
namespace {

using byte_output::avx512::halves;
using byte_output::avx512::in_range;
using byte_output::avx512::in_range16;
using byte_output::avx512::kAll;
using byte_output::avx512::kept;
using byte_output::avx512::kept16;
using byte_output::avx512::pairs;
using byte_output::avx512::set;
using byte_output::avx512::spread;

struct Pck {
  static constexpr size_t kMaxBytes = 2;
  static constexpr RunKernel portable = kPortableEncode;

  VOK_AVX512 static __mmask16 encode(__m512i u, __m512i &w, uint64_t &keep) {
    const __mmask16 single = in_range(u, 0, 0x80) | in_range(u, 0xA1, 0x3F);
    const __mmask16 pair =
        in_range(u, VOK_PCKWCHAR_TWO_BYTE_FIRST,
                 VOK_PCKWCHAR_LAST - VOK_PCKWCHAR_TWO_BYTE_FIRST + 1);
    const __mmask16 high =
        _mm512_cmpgt_epu32_mask(u, set(VOK_PCKWCHAR_LOW_LAST));
    const __m512i code = _mm512_add_epi32(
        u, _mm512_mask_blend_epi32(high, set(VOK_PCK_LOW_OFFSET),
                                   set(VOK_PCK_HIGH_OFFSET)));
    const __m512i trail = _mm512_and_si512(code, set(0xFF));
    const __mmask16 trail_ok =
        in_range(trail, 0x40, 0x3F) | in_range(trail, 0x80, 0x7D);
    const __m512i two =
        _mm512_or_si512(_mm512_maskz_srli_epi32(kAll, code, 8),
                        _mm512_maskz_slli_epi32(kAll, trail, 8));
    w = _mm512_mask_blend_epi32(single, two, u);
    keep = spread(kAll, 0) | spread(static_cast<uint16_t>(~single), 1);
    return single | (pair & trail_ok);
  }

  // Every pckwchar value fits in 16 bits: the same tests and bytes on 32
  // lanes of 16 bits, none converted when a unit has any higher bit. The
  // code's trail byte is legal in 0x40-0xFC but for 0x7F.
  static constexpr size_t kMaxBytes2 = 2;

  struct Constants2 {
    VOK_AVX512 Constants2() {}
    __m512i high_bits = kept(set(0xFFFF0000u));
    __m512i ascii_end = kept16(0x80);
    __m512i kana = kept16(0xA1), kana_count = kept16(0x3F);
    __m512i pair = kept16(VOK_PCKWCHAR_TWO_BYTE_FIRST);
    __m512i pair_count =
        kept16(VOK_PCKWCHAR_LAST - VOK_PCKWCHAR_TWO_BYTE_FIRST + 1);
    __m512i low_last = kept16(VOK_PCKWCHAR_LOW_LAST);
    __m512i low_offset = kept16(VOK_PCK_LOW_OFFSET);
    __m512i high_offset = kept16(VOK_PCK_HIGH_OFFSET);
    __m512i low_byte = kept16(0xFF);
    __m512i trail = kept16(0x40), trail_count = kept16(0xBD);
    __m512i del = kept16(0x7F);
  };

  VOK_AVX512 static uint32_t encode2(const Constants2 &k, __m512i a, __m512i b,
                                     __m512i &w, uint64_t &keep) {
    const __mmask16 wide =
        _mm512_test_epi32_mask(_mm512_or_si512(a, b), k.high_bits);
    const __m512i u = halves<false>(a, b);
    const __mmask32 single = _mm512_cmplt_epu16_mask(u, k.ascii_end) |
                             in_range16(u, k.kana, k.kana_count);
    const __mmask32 pair = in_range16(u, k.pair, k.pair_count);
    const __mmask32 high = _mm512_cmpgt_epu16_mask(u, k.low_last);
    const __m512i code = _mm512_add_epi16(
        u, _mm512_mask_blend_epi16(high, k.low_offset, k.high_offset));
    const __m512i trail = _mm512_and_si512(code, k.low_byte);
    const __mmask32 trail_ok = _mm512_mask_cmpneq_epu16_mask(
        in_range16(trail, k.trail, k.trail_count), trail, k.del);
    // The lead byte first: the code's two bytes swapped.
    w = _mm512_mask_blend_epi16(single, _mm512_shldi_epi16(code, code, 8), u);
    keep = pairs(~single);
    return wide != 0 ? 0 : single | (pair & trail_ok);
  }
};

}  // namespace

void avx512_encode_kernel(unsigned char *&in, size_t &inleft,
                          unsigned char *&out, size_t &outleft,
                          const RunFlags &flags) {
  byte_output::avx512::kernel<Pck>(in, inleft, out, outleft, flags);
}

}  // namespace vok::pck_bytes
#endif  // VOK_HAVE_X86_KERNELS
