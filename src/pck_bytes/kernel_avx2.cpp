// The AVX2 kernel of PCK bytes, for x86-64 CPUs that have AVX2. Per window
// of 32 bytes that starts at a character boundary: the bytes in a lead
// byte's range are classified in the vector, the lead bytes found among
// them from the runs they make (lead_bytes), and the window is checked in
// the vector: every lead byte followed by a trail byte, every other
// character a legal single byte, none a NUL that ends a string or a
// possible notation start under a restore bit. A window that passes is
// converted in the vector: every byte's value as a single byte and as the
// lead of a pair (the arithmetic of vok_pckwchar.h on 16-bit lanes), the
// values at the characters' first bytes packed eight lanes at a time by a
// byte shuffle from a table and written as 32-bit units, eight at a time;
// the stores reach past the window's output into the caller's room, whose
// bytes there the window reads first and puts back, so what lies past the
// output is as the caller left it. A window of ASCII is widened as it is. A
// window that fails goes character by character through the portable step,
// which stops where the loop's character path must take over; the last bytes of
// the input go to the portable kernel.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include "pck_bytes/pck_bytes.h"
#include "pck_bytes/x86_window.h"

namespace vok::pck_bytes {
namespace {

#define VOK_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

// Whether each byte lies in [first, first + count), as 0xFF or 0.
VOK_AVX2 inline __m256i in_range(__m256i b, int first, int count) {
  return _mm256_cmpgt_epi8(
      _mm256_set1_epi8(static_cast<char>(count - 128)),
      _mm256_sub_epi8(b, _mm256_set1_epi8(static_cast<char>(first + 128))));
}

VOK_AVX2 inline uint32_t bits(__m256i m) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(m));
}

// The 16 values of the 16 bytes of x (y: the byte after each) as a single
// byte, or as the lead byte of a pair where is_lead is set.
VOK_AVX2 inline __m256i values(__m128i x, __m128i y, __m128i is_lead) {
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

// Writes the lanes of the eight 16-bit values v that `starts` selects, in
// order, as 32-bit units, and eight units' worth of spare lanes after them;
// returns their number.
VOK_AVX2 inline size_t put_selected(unsigned char *out, __m128i v,
                                    uint32_t starts) {
  const __m128i packed = _mm_shuffle_epi8(
      v, _mm_load_si128(
             reinterpret_cast<const __m128i *>(kPackWords.control[starts])));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                      _mm256_cvtepu16_epi32(packed));
  return static_cast<size_t>(__builtin_popcount(starts));
}

template <bool kSpecials>
VOK_AVX2 void run(unsigned char *&in_ref, size_t &inleft_ref,
                  unsigned char *&out_ref, size_t &outleft_ref,
                  const RunFlags &flags) {
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  bool stopped = false;
  // A window reads one byte past itself (the trail of a lead at its end)
  // and writes at most one unit per byte, and its stores reach up to 32
  // bytes past its output, which it puts back as they were.
  while (inleft > kWindow && outleft >= kWindow * VOK_UNIT_BYTES + 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
    uint32_t special = 0;
    if (kSpecials) {
      __m256i s = _mm256_setzero_si256();
      if (flags.restore_hex) {
        s = _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('I')),
                            _mm256_cmpeq_epi8(x, _mm256_set1_epi8('N')));
      }
      if (flags.stop_at_nul) {
        s = _mm256_or_si256(s, _mm256_cmpeq_epi8(x, _mm256_setzero_si256()));
      }
      special = bits(s);
    }
    const uint32_t high_bit = bits(x);
    if (high_bit == 0 && special == 0) {
      // ASCII: each byte its own unit.
      for (int k = 0; k < 4; ++k) {
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(out + 32 * k),
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(
                reinterpret_cast<const __m128i *>(in + 8 * k))));
      }
      in += kWindow;
      inleft -= kWindow;
      out += kWindow * VOK_UNIT_BYTES;
      outleft -= kWindow * VOK_UNIT_BYTES;
      continue;
    }
    const __m256i y =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 1));
    const __m256i maybe_lead_v =
        _mm256_or_si256(in_range(x, 0x81, 0x1F), in_range(x, 0xE0, 0x1D));
    const uint32_t maybe_lead = bits(maybe_lead_v);
    const uint32_t single_ok = ~high_bit | bits(in_range(x, 0xA1, 0x3F));
    const uint32_t trail_ok =
        bits(_mm256_or_si256(in_range(y, 0x40, 0x3F), in_range(y, 0x80, 0x7D)));
    const uint64_t leads = lead_bytes(maybe_lead);
    const uint32_t lead = static_cast<uint32_t>(leads);
    const uint32_t starts = ~static_cast<uint32_t>(leads << 1);
    const uint32_t singles = starts & ~maybe_lead;
    if ((lead & ~trail_ok) != 0 || (singles & ~single_ok) != 0 ||
        (singles & special) != 0) {
      // Character by character up to the end of the window, or to the
      // character the loop's character path must take.
      const unsigned char *end = in + kWindow;
      while (in < end) {
        const byte_input::Step st = pck_step(in);
        if (st.len == 0 ||
            (kSpecials && byte_input::special_char(st.wide, flags.restore_hex,
                                                   flags.stop_at_nul))) {
          stopped = true;
          break;
        }
        store_le32(out, st.wide);
        in += st.len;
        inleft -= st.len;
        out += VOK_UNIT_BYTES;
        outleft -= VOK_UNIT_BYTES;
      }
      if (stopped) break;
      continue;
    }
    const __m256i lo =
        values(_mm256_castsi256_si128(x), _mm256_castsi256_si128(y),
               _mm256_castsi256_si128(maybe_lead_v));
    const __m256i hi =
        values(_mm256_extracti128_si256(x, 1), _mm256_extracti128_si256(y, 1),
               _mm256_extracti128_si256(maybe_lead_v, 1));
    // Each group's spare lanes lie where the next group's units go, and
    // the last group's within the 32 bytes past the window's output.
    unsigned char *const end =
        out + static_cast<size_t>(__builtin_popcount(starts)) * VOK_UNIT_BYTES;
    const __m256i after =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(end));
    size_t n = put_selected(out, _mm256_castsi256_si128(lo), starts & 0xFF);
    n += put_selected(out + n * VOK_UNIT_BYTES, _mm256_extracti128_si256(lo, 1),
                      starts >> 8 & 0xFF);
    n += put_selected(out + n * VOK_UNIT_BYTES, _mm256_castsi256_si128(hi),
                      starts >> 16 & 0xFF);
    n += put_selected(out + n * VOK_UNIT_BYTES, _mm256_extracti128_si256(hi, 1),
                      starts >> 24);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(end), after);
    // A lead byte at the window's end takes the byte after it.
    const size_t used = kWindow + (lead >> 31);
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

void avx2_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                 size_t &outleft, const RunFlags &flags) {
  if (flags.restore_hex || flags.stop_at_nul) {
    run<true>(in, inleft, out, outleft, flags);
  } else {
    run<false>(in, inleft, out, outleft, flags);
  }
}

}  // namespace vok::pck_bytes
#endif  // VOK_HAVE_X86_KERNELS
