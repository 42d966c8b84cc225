// The AVX2 kernel of EUC-JP bytes to EUC wide characters, for x86-64 CPUs
// that have AVX2: the window kernel of the byte input room
// (byte_input/avx2_windows.h) with EUC-JP's classes of the characters of
// code sets 0 and 1 (single bytes 0x00-0x8D and 0x90-0x9F, two graphic
// bytes 0xA1-0xFE) and their eucwchar built on 16-bit lanes: the byte
// itself, or the two 7-bit fields with bit 15 for the tag of code set 1,
// which the widening to 32-bit units (with the sign, then masked) puts in
// place. A window with a byte
// 0x8E or 0x8F (code sets 2 and 3) goes character by character.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include "byte_input/avx2_windows.h"
#include "euc_bytes/euc_decoder.h"

namespace vok::euc_bytes {
namespace {

using byte_input::avx2::bits;
using byte_input::avx2::in_range;

// Bit 15 of a 16-bit value marks code set 1; bits 28 and 29 are its tag,
// and the two 7-bit fields lie below bit 14.
inline constexpr uint32_t kWideMask = kEucTagCs1 | 0x3FFFu;
static_assert(kEucTagCs1 == 0x30000000u);

struct Euc {
  VOK_AVX2 static byte_input::avx2::Classes classify(__m256i x, __m256i y) {
    const __m256i graphic = in_range(x, 0xA1, 0x5E);
    return {
        bits(graphic),
        bits(_mm256_or_si256(in_range(x, 0, 0x8E), in_range(x, 0x90, 0x10))),
        bits(in_range(y, 0xA1, 0x5E)), graphic};
  }

  VOK_AVX2 static __m256i values(__m128i x, __m128i y, __m128i is_lead) {
    const __m256i xw = _mm256_cvtepu8_epi16(x);
    const __m256i yw = _mm256_cvtepu8_epi16(y);
    const __m256i low7 = _mm256_set1_epi16(0x7F);
    const __m256i pair = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(xw, low7), 7),
                        _mm256_and_si256(yw, low7)),
        _mm256_set1_epi16(static_cast<short>(0x8000)));
    return _mm256_blendv_epi8(xw, pair, _mm256_cvtepi8_epi16(is_lead));
  }

  // Widened with its sign, a value with bit 15 has every bit from 15 up
  // set, of which the tag's two bits are kept; a value without has none.
  VOK_AVX2 static __m256i widen(__m128i v) {
    return _mm256_and_si256(_mm256_cvtepi16_epi32(v),
                            _mm256_set1_epi32(static_cast<int>(kWideMask)));
  }

  static constexpr auto step = euc_step;
  static constexpr RunKernel portable = kPortable;
};

}  // namespace

void avx2_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                 size_t &outleft, const RunFlags &flags) {
  byte_input::avx2::kernel<Euc>(in, inleft, out, outleft, flags);
}

}  // namespace vok::euc_bytes
#endif  // VOK_HAVE_X86_KERNELS
