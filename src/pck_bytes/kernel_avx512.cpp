// The AVX-512 kernel of PCK bytes, for x86-64 CPUs with AVX-512 (F, BW, VL,
// VBMI and VBMI2): the window kernel of the byte input room
// (byte_input/avx512_windows.h) with PCK's classes (lead bytes 0x81-0x9F
// and 0xE0-0xFC, trail bytes 0x40-0x7E and 0x80-0xFC, single bytes
// 0x00-0x7F and 0xA1-0xDF) and the arithmetic of vok_pckwchar.h done on the
// bytes of 64 characters at once: the code less its run's offset, low byte
// first, with the borrow taken from the second byte.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include "byte_input/avx512_windows.h"
#include "pck_bytes/pck_bytes.h"

namespace vok::pck_bytes {
namespace {

namespace w = byte_input::avx512;

// The bytes of the offsets of the two runs, and the first lead byte of the
// second run (no single byte reaches it).
constexpr uint32_t kLowOffsetLow = VOK_PCK_LOW_OFFSET & 0xFFu;
constexpr uint32_t kLowOffsetHigh = VOK_PCK_LOW_OFFSET >> 8;
constexpr uint32_t kHighOffsetLow = VOK_PCK_HIGH_OFFSET & 0xFFu;
constexpr uint32_t kHighOffsetHigh = VOK_PCK_HIGH_OFFSET >> 8;
constexpr uint32_t kHighRun = VOK_PCK_HIGH_FIRST >> 8;

// The kernel's arithmetic on one legal two-byte code, as the vector does
// it, against vok_pckwchar.h on every such code.
constexpr uint32_t pair_by_bytes(uint32_t b0, uint32_t b1) {
  const bool high = b0 >= kHighRun;
  const uint32_t off_low = high ? kHighOffsetLow : kLowOffsetLow;
  const uint32_t off_high = high ? kHighOffsetHigh : kLowOffsetHigh;
  const uint32_t borrow = b1 < off_low ? 1u : 0u;
  const uint32_t low = (b1 - off_low) & 0xFFu;
  const uint32_t second = (b0 - off_high - borrow) & 0xFFu;
  return second << 8 | low;
}

constexpr bool pairs_by_bytes_agree() {
  for (uint32_t b0 = 0x81; b0 <= 0xFC; ++b0) {
    if (!is_sjis_lead(b0)) continue;
    for (uint32_t b1 = 0x40; b1 <= 0xFC; ++b1) {
      if (is_sjis_trail(b1) &&
          pair_by_bytes(b0, b1) != vok_sjis2_to_pckwchar(b0 << 8 | b1)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(pairs_by_bytes_agree());

VOK_AVX512_BYTES inline __m512i bytes(uint32_t b) {
  return _mm512_set1_epi8(static_cast<char>(b));
}

struct Pck {
  VOK_AVX512_BYTES static w::Classes classify(__m512i x, __m512i y) {
    return {w::in_range(x, 0x81, 0x1F) | w::in_range(x, 0xE0, 0x1D),
            ~_mm512_movepi8_mask(x) | w::in_range(x, 0xA1, 0x3F),
            w::in_range(y, 0x40, 0x3F) | w::in_range(y, 0x80, 0x7D)};
  }

  VOK_AVX512_BYTES static w::LowBytes low_bytes(__m512i b0, __m512i b1,
                                                uint64_t two) {
    const __mmask64 high = _mm512_cmpge_epu8_mask(b0, bytes(kHighRun));
    const __m512i off_low = _mm512_mask_blend_epi8(high, bytes(kLowOffsetLow),
                                                   bytes(kHighOffsetLow));
    const __m512i off_high = _mm512_mask_blend_epi8(high, bytes(kLowOffsetHigh),
                                                    bytes(kHighOffsetHigh));
    const __mmask64 borrow = _mm512_mask_cmplt_epu8_mask(two, b1, off_low);
    const __m512i second = _mm512_maskz_sub_epi8(two, b0, off_high);
    return {_mm512_mask_sub_epi8(b0, two, b1, off_low),
            _mm512_mask_sub_epi8(second, borrow, second, bytes(1))};
  }

  VOK_AVX512_BYTES static __m512i finish(__m512i d, __mmask16 /*two*/) {
    return d;
  }

  static constexpr auto step = pck_step;
  static constexpr RunKernel portable = kPortable;
};

}  // namespace

void avx512_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                   size_t &outleft, const RunFlags &flags) {
  w::kernel<Pck>(in, inleft, out, outleft, flags);
}

}  // namespace vok::pck_bytes
#endif  // VOK_HAVE_X86_KERNELS
