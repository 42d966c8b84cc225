// The AVX-512 kernel of PCK bytes, for x86-64 CPUs with AVX-512 (F, BW, VL
// and VBMI2): the windows of the AVX2 kernel (kernel_avx2.cpp) at 64 bytes,
// classified and checked on mask registers, the values of the characters'
// first bytes moved to the front by a word compression and written as
// 32-bit units with masked stores of exactly that many units. A window
// that fails goes character by character through the portable step; the
// last bytes of the input go to the portable kernel.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include "pck_bytes/pck_bytes.h"

namespace vok::pck_bytes {
namespace {

#define VOK_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi2,popcnt")))

constexpr size_t kWindow64 = 64;

// Half k of a vector. The zero-masking forms with every lane selected are
// the plain operations; GCC 12 takes the plain intrinsics' undefined source
// for an uninitialized read.
template <int k>
VOK_AVX512 inline __m256i half(__m512i v) {
  return _mm512_maskz_extracti64x4_epi64(0xF, v, k);
}

// Which bytes lie in [first, first + count).
VOK_AVX512 inline uint64_t in_range(__m512i b, int first, int count) {
  return _mm512_cmplt_epu8_mask(
      _mm512_sub_epi8(b, _mm512_set1_epi8(static_cast<char>(first))),
      _mm512_set1_epi8(static_cast<char>(count)));
}

// The 32 values of the 32 bytes of x (y: the byte after each) as a single
// byte, or as the lead byte of a pair where is_lead has the bit.
VOK_AVX512 inline __m512i values(__m256i x, __m256i y, uint32_t is_lead) {
  const __m512i xw = _mm512_cvtepu8_epi16(x);
  const __m512i yw = _mm512_cvtepu8_epi16(y);
  const __mmask32 high = _mm512_cmpgt_epu16_mask(xw, _mm512_set1_epi16(0x9F));
  const __m512i offset = _mm512_mask_blend_epi16(
      high, _mm512_set1_epi16(VOK_PCK_LOW_OFFSET),
      _mm512_set1_epi16(static_cast<short>(VOK_PCK_HIGH_OFFSET)));
  const __m512i pair = _mm512_sub_epi16(
      _mm512_or_si512(_mm512_maskz_slli_epi16(~__mmask32{0}, xw, 8), yw),
      offset);
  return _mm512_mask_blend_epi16(is_lead, xw, pair);
}

// Writes the values `starts` selects, in order, as 32-bit units; returns
// their number.
VOK_AVX512 inline size_t put_selected(unsigned char *out, __m512i v,
                                      uint32_t starts) {
  const __m512i packed = _mm512_maskz_compress_epi16(starts, v);
  const unsigned n = static_cast<unsigned>(__builtin_popcount(starts));
  _mm512_mask_storeu_epi32(
      out, static_cast<__mmask16>(_bzhi_u32(0xFFFF, n)),
      _mm512_maskz_cvtepu16_epi32(0xFFFF, half<0>(packed)));
  if (n > 16) {
    _mm512_mask_storeu_epi32(
        out + 16 * VOK_UNIT_BYTES,
        static_cast<__mmask16>(_bzhi_u32(0xFFFF, n - 16)),
        _mm512_maskz_cvtepu16_epi32(0xFFFF, half<1>(packed)));
  }
  return n;
}

template <bool kSpecials>
VOK_AVX512 void run(unsigned char *&in_ref, size_t &inleft_ref,
                    unsigned char *&out_ref, size_t &outleft_ref,
                    const RunFlags &flags) {
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  bool stopped = false;
  // A window reads one byte past itself (the trail of a lead at its end)
  // and writes at most one unit per byte.
  while (inleft > kWindow64 && outleft >= kWindow64 * VOK_UNIT_BYTES) {
    const __m512i x = _mm512_loadu_si512(in);
    uint64_t special = 0;
    if (kSpecials) {
      if (flags.restore_hex) {
        special = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('I')) |
                  _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('N'));
      }
      if (flags.stop_at_nul) {
        special |= _mm512_cmpeq_epi8_mask(x, _mm512_setzero_si512());
      }
    }
    const uint64_t high_bit = _mm512_movepi8_mask(x);
    if (high_bit == 0 && special == 0) {
      // ASCII: each byte its own unit.
      for (int k = 0; k < 4; ++k) {
        _mm512_storeu_si512(
            out + 64 * k,
            _mm512_maskz_cvtepu8_epi32(
                0xFFFF, _mm_loadu_si128(
                            reinterpret_cast<const __m128i *>(in + 16 * k))));
      }
      in += kWindow64;
      inleft -= kWindow64;
      out += kWindow64 * VOK_UNIT_BYTES;
      outleft -= kWindow64 * VOK_UNIT_BYTES;
      continue;
    }
    const __m512i y = _mm512_loadu_si512(in + 1);
    const uint64_t maybe_lead =
        in_range(x, 0x81, 0x1F) | in_range(x, 0xE0, 0x1D);
    const uint64_t single_ok = ~high_bit | in_range(x, 0xA1, 0x3F);
    const uint64_t trail_ok = in_range(y, 0x40, 0x3F) | in_range(y, 0x80, 0x7D);
    const uint64_t leads = lead_bytes(maybe_lead);
    const uint64_t starts = ~(leads << 1);
    const uint64_t singles = starts & ~maybe_lead;
    if ((leads & ~trail_ok) != 0 || (singles & ~single_ok) != 0 ||
        (singles & special) != 0) {
      // Character by character up to the end of the window, or to the
      // character the loop's character path must take.
      if (!byte_input::step_until<pck_step, kSpecials>(
              in + kWindow64, in, inleft, out, outleft, flags.restore_hex,
              flags.stop_at_nul)) {
        stopped = true;
        break;
      }
      continue;
    }
    const __m512i lo =
        values(half<0>(x), half<0>(y), static_cast<uint32_t>(maybe_lead));
    const __m512i hi =
        values(half<1>(x), half<1>(y), static_cast<uint32_t>(maybe_lead >> 32));
    size_t n = put_selected(out, lo, static_cast<uint32_t>(starts));
    n += put_selected(out + n * VOK_UNIT_BYTES, hi,
                      static_cast<uint32_t>(starts >> 32));
    // A lead byte at the window's end takes the byte after it.
    const size_t used = kWindow64 + (leads >> 63);
    in += used;
    inleft -= used;
    out += n * VOK_UNIT_BYTES;
    outleft -= n * VOK_UNIT_BYTES;
  }
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
  if (!stopped) kPortable(in_ref, inleft_ref, out_ref, outleft_ref, flags);
}

}  // namespace

void avx512_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                   size_t &outleft, const RunFlags &flags) {
  with_specials_if_asked<run<true>, run<false>>(in, inleft, out, outleft,
                                                flags);
}

}  // namespace vok::pck_bytes
#endif  // VOK_HAVE_X86_KERNELS
