// The AVX-512 kernel of EUC wide characters to EUC-JP bytes: the block
// kernel of the byte output room (byte_output/avx512_blocks.h) with EUC-JP's
// encoders of sixteen units and, for code sets 0 to 2, of thirty-two. A unit
// converts when it holds only the tag and the low 14 bits (what __get_eucwchar
// builds) and its fields make a character of its code set with a byte form
// (code set 0: 0x00-0x8D, 0x90-0x9F; code sets 1 and 3: two graphic 7-bit
// fields; code set 2: one); its bytes are the byte itself, the two fields with
// bit 7 set, 0x8E then the field, or 0x8F then the two fields.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include "byte_output/avx512_blocks.h"
#include "euc_bytes/euc_encoder.h"

namespace vok::euc_bytes {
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

// A unit of the shape above in 16 bits: the low 14 bits, and the tag (bits
// 28 and 29) in bits 14 and 15.
inline constexpr uint32_t kTag16Mask = kEucTagMask >> 14;
inline constexpr uint32_t kTag16Cs1 = kEucTagCs1 >> 14;
inline constexpr uint32_t kTag16Cs2 = kEucTagCs2 >> 14;
static_assert(kTag16Mask == 0xC000 && (kEucLowBits & kTag16Mask) == 0);

struct Euc {
  static constexpr size_t kMaxBytes = 3;
  static constexpr RunKernel portable = kPortableEncode;

  VOK_AVX512 static __mmask16 encode(__m512i u, __m512i &w, uint64_t &keep) {
    const __mmask16 shape =
        _mm512_testn_epi32_mask(u, set(~(kEucTagMask | kEucLowBits)));
    const __m512i tag = _mm512_and_si512(u, set(kEucTagMask));
    const __mmask16 cs0 = _mm512_testn_epi32_mask(u, set(kEucTagMask));
    const __mmask16 cs1 = _mm512_cmpeq_epi32_mask(tag, set(kEucTagCs1));
    const __mmask16 cs2 = _mm512_cmpeq_epi32_mask(tag, set(kEucTagCs2));
    const __mmask16 cs3 = _mm512_cmpeq_epi32_mask(tag, set(kEucTagCs3));
    const __m512i b =
        _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, u, 7), set(0x7F));
    const __m512i c = _mm512_and_si512(u, set(0x7F));
    const __mmask16 b_graphic = in_range(b, 0x21, 0x5E);
    const __mmask16 c_graphic = in_range(c, 0x21, 0x5E);
    const __mmask16 b_zero = _mm512_testn_epi32_mask(b, b);
    const __mmask16 single =
        cs0 & (in_range(u, 0, 0x8E) | in_range(u, 0x90, 0x10));
    const __m512i b80 = _mm512_or_si512(b, set(0x80));
    const __m512i c80 =
        _mm512_maskz_slli_epi32(kAll, _mm512_or_si512(c, set(0x80)), 8);
    const __m512i two = _mm512_or_si512(b80, c80);
    const __m512i ss2 = _mm512_or_si512(set(kEucSs2), c80);
    const __m512i ss3 =
        _mm512_or_si512(set(kEucSs3), _mm512_maskz_slli_epi32(kAll, two, 8));
    w = _mm512_mask_blend_epi32(cs1, u, two);
    w = _mm512_mask_blend_epi32(cs2, w, ss2);
    w = _mm512_mask_blend_epi32(cs3, w, ss3);
    keep = spread(kAll, 0) | spread(static_cast<uint16_t>(~cs0), 1) |
           spread(cs3, 2);
    return shape & (single | (cs2 & b_zero & c_graphic) |
                    ((cs1 | cs3) & b_graphic & c_graphic));
  }

  // Code sets 0, 1 and 2 on 32 lanes of 16 bits, with the unit's bytes in
  // its lane; code set 3 (three bytes) is left to the form above, and so
  // is every unit when any has a bit outside the tag and the low 14 bits.
  static constexpr size_t kMaxBytes2 = 2;

  struct Constants2 {
    VOK_AVX512 Constants2() {}
    __m512i odd_bits = kept(set(~(kEucTagMask | kEucLowBits)));
    __m512i tag = kept16(kTag16Mask), cs1 = kept16(kTag16Cs1),
            cs2 = kept16(kTag16Cs2);
    __m512i field = kept16(0x7F);
    __m512i graphic = kept16(0x21), graphic_count = kept16(0x5E);
    __m512i ss2 = kept16(kEucSs2);  // also the end of code set 0's first run
    __m512i c1 = kept16(0x90), c1_count = kept16(0x10);
    __m512i bit7 = kept16(0x80), bit15 = kept16(0x8000);
  };

  VOK_AVX512 static uint32_t encode2(const Constants2 &k, __m512i a, __m512i b,
                                     __m512i &w, uint64_t &keep) {
    const __mmask16 odd =
        _mm512_test_epi32_mask(_mm512_or_si512(a, b), k.odd_bits);
    const __m512i v = _mm512_or_si512(
        halves<false>(a, b),
        _mm512_maskz_slli_epi16(~__mmask32{0}, halves<true>(a, b), 2));
    const __m512i tag = _mm512_and_si512(v, k.tag);
    const __mmask32 cs0 = _mm512_testn_epi16_mask(v, k.tag);
    const __mmask32 cs1 = _mm512_cmpeq_epi16_mask(tag, k.cs1);
    const __mmask32 cs2 = _mm512_cmpeq_epi16_mask(tag, k.cs2);
    const __m512i c = _mm512_and_si512(v, k.field);
    const __m512i b7 =
        _mm512_and_si512(_mm512_maskz_srli_epi16(~__mmask32{0}, v, 7), k.field);
    const __mmask32 single = cs0 & (_mm512_cmplt_epu16_mask(v, k.ss2) |
                                    in_range16(v, k.c1, k.c1_count));
    const __mmask32 two = in_range16(c, k.graphic, k.graphic_count) &
                          ((cs1 & in_range16(b7, k.graphic, k.graphic_count)) |
                           (cs2 & _mm512_testn_epi16_mask(b7, b7)));
    // The first byte: the upper field with bit 7 set, or 0x8E; the second
    // the lower field with bit 7 set (the byte v has there, bit 7 forced).
    const __m512i first =
        _mm512_mask_blend_epi16(cs2, _mm512_or_si512(b7, k.bit7), k.ss2);
    const __m512i second =
        _mm512_or_si512(_mm512_maskz_slli_epi16(~__mmask32{0}, v, 8), k.bit15);
    w = _mm512_mask_blend_epi16(cs0, _mm512_or_si512(first, second), v);
    keep = pairs(~cs0);
    return odd != 0 ? 0 : single | two;
  }
};

}  // namespace

void avx512_encode_kernel(unsigned char *&in, size_t &inleft,
                          unsigned char *&out, size_t &outleft,
                          const RunFlags &flags) {
  byte_output::avx512::kernel<Euc>(in, inleft, out, outleft, flags);
}

}  // namespace vok::euc_bytes
#endif  // VOK_HAVE_X86_KERNELS
