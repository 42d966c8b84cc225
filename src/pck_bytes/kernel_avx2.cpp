// The AVX2 kernel of PCK bytes, for x86-64 CPUs that have AVX2: the window
// kernel of the byte input room (byte_input/avx2_windows.h) with PCK's
// classes (lead bytes 0x81-0x9F and 0xE0-0xFC, trail bytes 0x40-0x7E and
// 0x80-0xFC, single bytes 0x00-0x7F and 0xA1-0xDF) and the arithmetic of
// vok_pckwchar.h on 16-bit lanes.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include "byte_input/avx2_windows.h"
#include "pck_bytes/pck_bytes.h"

namespace vok::pck_bytes {
namespace {

using byte_input::avx2::bits;
using byte_input::avx2::in_range;

struct Pck {
  VOK_AVX2 static byte_input::avx2::Classes classify(__m256i x, __m256i y) {
    const __m256i maybe_lead =
        _mm256_or_si256(in_range(x, 0x81, 0x1F), in_range(x, 0xE0, 0x1D));
    return {
        bits(maybe_lead), ~bits(x) | bits(in_range(x, 0xA1, 0x3F)),
        bits(_mm256_or_si256(in_range(y, 0x40, 0x3F), in_range(y, 0x80, 0x7D))),
        maybe_lead};
  }

  VOK_AVX2 static __m256i values(__m128i x, __m128i y, __m128i is_lead) {
    const __m256i xw = _mm256_cvtepu8_epi16(x);
    const __m256i yw = _mm256_cvtepu8_epi16(y);
    const __m256i high = _mm256_cmpgt_epi16(xw, _mm256_set1_epi16(0x9F));
    const __m256i offset = _mm256_blendv_epi8(
        _mm256_set1_epi16(VOK_PCK_LOW_OFFSET),
        _mm256_set1_epi16(static_cast<short>(VOK_PCK_HIGH_OFFSET)), high);
    const __m256i pair =
        _mm256_sub_epi16(_mm256_or_si256(_mm256_slli_epi16(xw, 8), yw), offset);
    return _mm256_blendv_epi8(xw, pair, _mm256_cvtepi8_epi16(is_lead));
  }

  VOK_AVX2 static __m256i widen(__m128i v) { return _mm256_cvtepu16_epi32(v); }

  static constexpr auto step = pck_step;
  static constexpr RunKernel portable = kPortable;
};

}  // namespace

void avx2_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                 size_t &outleft, const RunFlags &flags) {
  byte_input::avx2::kernel<Pck>(in, inleft, out, outleft, flags);
}

}  // namespace vok::pck_bytes
#endif  // VOK_HAVE_X86_KERNELS
