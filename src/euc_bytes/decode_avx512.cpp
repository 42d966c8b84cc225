// The AVX-512 kernel of EUC-JP bytes to EUC wide characters, for x86-64
// CPUs with AVX-512 (F, BW, VL, VBMI and VBMI2): the window kernel of the
// byte input room (byte_input/avx512_windows.h) with EUC-JP's classes of
// the characters of code sets 0 and 1 (single bytes 0x00-0x8D and
// 0x90-0x9F, two graphic bytes 0xA1-0xFE), their eucwchar's two 7-bit
// fields packed on the bytes of 64 characters at once, and the tag of code
// set 1 set on the units of two bytes. A window with a byte 0x8E or 0x8F
// (code sets 2 and 3) goes character by character.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include "byte_input/avx512_windows.h"
#include "euc_bytes/euc_decoder.h"

namespace vok::euc_bytes {
namespace {

namespace w = byte_input::avx512;

// The kernel's packing of the characters of code set 1, as the vector does
// it, against the eucwchar builder on every one.
constexpr uint32_t pair_by_bytes(uint32_t b0, uint32_t b1) {
  const uint32_t low = (b1 & 0x7Fu) | (b0 << 7 & 0x80u);
  const uint32_t second = b0 >> 1 & 0x3Fu;
  return kEucTagCs1 | second << 8 | low;
}

constexpr bool pairs_by_bytes_agree() {
  for (uint32_t b0 = 0xA1; b0 <= 0xFE; ++b0) {
    for (uint32_t b1 = 0xA1; b1 <= 0xFE; ++b1) {
      const unsigned char p[] = {static_cast<unsigned char>(b0),
                                 static_cast<unsigned char>(b1)};
      if (pair_by_bytes(b0, b1) != euc_bytes_to_eucwchar(p, 2)) return false;
    }
  }
  return true;
}
static_assert(pairs_by_bytes_agree());

struct Euc {
  VOK_AVX512_BYTES static w::Classes classify(__m512i x, __m512i y) {
    return {w::in_range(x, 0xA1, 0x5E),
            w::in_range(x, 0, 0x8E) | w::in_range(x, 0x90, 0x10),
            w::in_range(y, 0xA1, 0x5E)};
  }

  VOK_AVX512_BYTES static w::LowBytes low_bytes(__m512i b0, __m512i b1,
                                                uint64_t two) {
    // Shifted in 16-bit lanes; the bits that cross into the next byte are
    // masked off. 0xE4: the bits of the first operand where the third has
    // them, else those of the second.
    const __m512i low = _mm512_ternarylogic_epi32(
        _mm512_slli_epi16(b0, 7), b1, _mm512_set1_epi8(static_cast<char>(0x80)),
        0xE4);
    const __m512i second =
        _mm512_and_si512(_mm512_srli_epi16(b0, 1), _mm512_set1_epi8(0x3F));
    return {_mm512_mask_blend_epi8(two, b0, low),
            _mm512_maskz_mov_epi8(two, second)};
  }

  VOK_AVX512_BYTES static __m512i finish(__m512i d, __mmask16 two) {
    return _mm512_mask_or_epi32(
        d, two, d, _mm512_set1_epi32(static_cast<int>(kEucTagCs1)));
  }

  static constexpr auto step = euc_step;
  static constexpr RunKernel portable = kPortable;
};

}  // namespace

void avx512_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                   size_t &outleft, const RunFlags &flags) {
  w::kernel<Euc>(in, inleft, out, outleft, flags);
}

}  // namespace vok::euc_bytes
#endif  // VOK_HAVE_X86_KERNELS
