// The AVX2 kernel of the byte input room, over a locale's classes of bytes
// (PCK: pck_bytes/kernel_avx2.cpp; EUC-JP: euc_bytes/decode_avx2.cpp). Per
// window of 32 bytes that starts at a character boundary: the locale
// classifies the bytes in the vector (those that may begin a two-byte
// character, those that are a legal single byte, those that are a legal
// second byte); the lead bytes are found among the first from the runs
// they make (lead_bytes), and the window is checked there: every lead byte
// followed by a second byte, every other character a legal single byte,
// none a NUL that ends a string or a possible notation start under a
// restore bit. A window that passes is converted in the vector: every
// byte's value as a single byte and as the lead of a pair (the locale's
// arithmetic on 16-bit lanes), the values at the characters' first bytes
// packed eight lanes at a time by a byte shuffle from a table and widened
// by the locale to 32-bit units, written eight at a time; the stores reach
// past the window's output into the caller's room, whose bytes there the
// window reads first and puts back, so what lies past the output is as the
// caller left it. A window of ASCII is widened as it is. A window that
// fails goes character by character through the locale's portable step,
// which stops where the loop's character path must take over; the last
// bytes of the input go to the portable kernel.
//
// A Locale has, compiled for AVX2:
//   classify(x, y)          the Classes of the 32 bytes x (y: the byte after
//                           each);
//   values(x, y, is_lead)   16 values of 16 bytes, as single bytes or, where
//                           is_lead, as pairs;
//   widen(v)                eight packed values as eight output units;
//   step, portable          its portable step and kernel.
#ifndef VOK_BYTE_INPUT_AVX2_WINDOWS_H
#define VOK_BYTE_INPUT_AVX2_WINDOWS_H

#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "byte_input/byte_loop.h"
#include "byte_input/lead_bytes.h"
#include "common/run_kernel.h"

#define VOK_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace vok::byte_input::avx2 {

// Bytes per window.
inline constexpr size_t kWindow = 32;

// For each mask of eight 16-bit lanes, the byte shuffle that moves the
// selected lanes to the front in order (0x80 clears the rest).
struct PackWords {
  alignas(16) unsigned char control[256][16];
};

constexpr PackWords make_pack_words() {
  PackWords t{};
  for (uint32_t m = 0; m < 256; ++m) {
    size_t j = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      if ((m >> i & 1) == 0) continue;
      t.control[m][2 * j] = static_cast<unsigned char>(2 * i);
      t.control[m][2 * j + 1] = static_cast<unsigned char>(2 * i + 1);
      ++j;
    }
    for (; j < 8; ++j) {
      t.control[m][2 * j] = 0x80;
      t.control[m][2 * j + 1] = 0x80;
    }
  }
  return t;
}

inline constexpr PackWords kPackWords = make_pack_words();

// What a locale tells of the bytes of a window, bit i for byte i.
struct Classes {
  uint32_t maybe_lead;   // may begin a character of two bytes
  uint32_t single_ok;    // is a character of one byte
  uint32_t second_ok;    // the byte after it may end a character of two
  __m256i maybe_lead_v;  // maybe_lead as bytes 0xFF or 0
};

// Whether each byte lies in [first, first + count), as 0xFF or 0.
VOK_AVX2 inline __m256i in_range(__m256i b, int first, int count) {
  return _mm256_cmpgt_epi8(
      _mm256_set1_epi8(static_cast<char>(count - 128)),
      _mm256_sub_epi8(b, _mm256_set1_epi8(static_cast<char>(first + 128))));
}

VOK_AVX2 inline uint32_t bits(__m256i m) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(m));
}

// Writes the lanes of the eight 16-bit values v that `starts` selects, in
// order, as 32-bit units, and eight units' worth of spare lanes after them;
// returns their number.
template <class Locale>
VOK_AVX2 inline size_t put_selected(unsigned char *out, __m128i v,
                                    uint32_t starts) {
  const __m128i packed = _mm_shuffle_epi8(
      v, _mm_load_si128(
             reinterpret_cast<const __m128i *>(kPackWords.control[starts])));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), Locale::widen(packed));
  return static_cast<size_t>(__builtin_popcount(starts));
}

template <class Locale, bool kSpecials>
VOK_AVX2 void run(unsigned char *&in_ref, size_t &inleft_ref,
                  unsigned char *&out_ref, size_t &outleft_ref,
                  const RunFlags &flags) {
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  bool stopped = false;
  // A window reads one byte past itself (the second byte of a lead at its
  // end; a step two), writes at most one unit per byte, and its stores
  // reach up to 32 bytes past its output, which it puts back as they were.
  while (inleft > kWindow + 1 && outleft >= kWindow * VOK_UNIT_BYTES + 32) {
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
    if (bits(x) == 0 && special == 0) {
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
    const Classes c = Locale::classify(x, y);
    const uint64_t leads = lead_bytes(c.maybe_lead);
    const uint32_t lead = static_cast<uint32_t>(leads);
    const uint32_t starts = ~static_cast<uint32_t>(leads << 1);
    const uint32_t singles = starts & ~c.maybe_lead;
    if ((lead & ~c.second_ok) != 0 || (singles & ~c.single_ok) != 0 ||
        (singles & special) != 0) {
      // Character by character up to the end of the window, or to the
      // character the loop's character path must take.
      if (!byte_input::step_until<Locale::step, kSpecials>(
              in + kWindow, in, inleft, out, outleft, flags.restore_hex,
              flags.stop_at_nul)) {
        stopped = true;
        break;
      }
      continue;
    }
    const __m256i lo =
        Locale::values(_mm256_castsi256_si128(x), _mm256_castsi256_si128(y),
                       _mm256_castsi256_si128(c.maybe_lead_v));
    const __m256i hi = Locale::values(
        _mm256_extracti128_si256(x, 1), _mm256_extracti128_si256(y, 1),
        _mm256_extracti128_si256(c.maybe_lead_v, 1));
    // Each group's spare lanes lie where the next group's units go, and
    // the last group's within the 32 bytes past the window's output.
    unsigned char *const end =
        out + static_cast<size_t>(__builtin_popcount(starts)) * VOK_UNIT_BYTES;
    const __m256i after =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(end));
    size_t n =
        put_selected<Locale>(out, _mm256_castsi256_si128(lo), starts & 0xFF);
    n += put_selected<Locale>(out + n * VOK_UNIT_BYTES,
                              _mm256_extracti128_si256(lo, 1),
                              starts >> 8 & 0xFF);
    n += put_selected<Locale>(out + n * VOK_UNIT_BYTES,
                              _mm256_castsi256_si128(hi), starts >> 16 & 0xFF);
    n += put_selected<Locale>(out + n * VOK_UNIT_BYTES,
                              _mm256_extracti128_si256(hi, 1), starts >> 24);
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
  if (!stopped)
    Locale::portable(in_ref, inleft_ref, out_ref, outleft_ref, flags);
}

// The RunKernel of a locale.
template <class Locale>
void kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
            size_t &outleft, const RunFlags &flags) {
  with_specials_if_asked<run<Locale, true>, run<Locale, false>>(in, inleft, out,
                                                                outleft, flags);
}

}  // namespace vok::byte_input::avx2

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_BYTE_INPUT_AVX2_WINDOWS_H
