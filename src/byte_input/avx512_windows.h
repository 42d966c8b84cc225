// The AVX-512 kernel of the byte input room (F, BW, VL, VBMI and VBMI2),
// over a locale's classes of bytes (PCK: pck_bytes/kernel_avx512.cpp;
// EUC-JP: euc_bytes/decode_avx512.cpp). The windows of 64 bytes that pass
// follow each other at a fixed stride, so that the next window's loads wait
// on nothing this window computes; a lead byte at a window's end takes the
// first byte of the next window as its trail, which that window knows from
// one carried bit. Per window: the locale classifies the bytes on mask
// registers (those that may begin a two-byte character, the legal single bytes,
// those followed by a legal second byte); the lead bytes are found among the
// first from the runs they make (lead_bytes, the carried trail taken out),
// and the window is checked there as in the AVX2 kernel (avx2_windows.h). A
// window that passes is converted in the vector: the characters' first
// bytes and the bytes after them are compressed to the front (one unit per
// lane, in order), the locale turns each pair into the two low bytes of its
// unit on 64 lanes at once, and one byte permute per 16 units puts them in
// place as 32-bit units (the locale may then add bits above, a tag). A
// window of 64 bytes holds at least 32 characters, so the first 32 units
// go out in full stores and the rest in masked stores of exactly that many:
// nothing past the output is written. A window of ASCII is widened as it
// is. A window that fails goes character by character through the locale's
// portable step, which stops where the loop's character path must take
// over; else the next window starts where the steps ended (the character
// that began last in the window may end up to two bytes past it). The last
// bytes of the input go to the portable kernel.
//
// A Locale has, compiled for these extensions:
//   classify(x, y)        the Classes of the 64 bytes x (y: the byte after
//                         each);
//   low_bytes(b0, b1, two)  the low and the second byte of each unit, from
//                         the first bytes b0 of 64 characters and the bytes
//                         b1 after them (two: the characters of two bytes);
//   finish(d, two)        16 units with the rest of their bits (two: those
//                         of two bytes);
//   step, portable        its portable step and kernel.
#ifndef VOK_BYTE_INPUT_AVX512_WINDOWS_H
#define VOK_BYTE_INPUT_AVX512_WINDOWS_H

#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "byte_input/byte_loop.h"
#include "byte_input/lead_bytes.h"
#include "common/run_kernel.h"

#define VOK_AVX512_BYTES \
  __attribute__((target( \
      "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

namespace vok::byte_input::avx512 {

// Bytes per window.
inline constexpr size_t kWindow = 64;

// What a locale tells of the bytes of a window, bit i for byte i.
struct Classes {
  uint64_t maybe_lead;  // may begin a character of two bytes
  uint64_t single_ok;   // is a character of one byte
  uint64_t second_ok;   // the byte after it may end a character of two
};

// The two low bytes of 64 units, unit j's in lane j of each.
struct LowBytes {
  __m512i low, second;
};

// Which bytes lie in [first, first + count).
VOK_AVX512_BYTES inline uint64_t in_range(__m512i b, int first, int count) {
  return _mm512_cmplt_epu8_mask(
      _mm512_sub_epi8(b, _mm512_set1_epi8(static_cast<char>(first))),
      _mm512_set1_epi8(static_cast<char>(count)));
}

// The byte permutes that make units 16g to 16g + 15 of the two vectors of
// LowBytes: byte 0 of unit j from lane j of `low`, byte 1 from lane j of
// `second` (indices 64 and up); bytes 2 and 3 are zeroed (kLowHalves).
struct UnitPermutes {
  alignas(64) unsigned char index[4][64];
};

constexpr UnitPermutes make_unit_permutes() {
  UnitPermutes t{};
  for (int g = 0; g < 4; ++g) {
    for (int j = 0; j < 16; ++j) {
      t.index[g][4 * j] = static_cast<unsigned char>(16 * g + j);
      t.index[g][4 * j + 1] = static_cast<unsigned char>(64 + 16 * g + j);
    }
  }
  return t;
}

inline constexpr UnitPermutes kUnitPermutes = make_unit_permutes();
inline constexpr uint64_t kLowHalves = 0x3333333333333333ull;

// Units 16g to 16g + 15.
template <class Locale, int g>
VOK_AVX512_BYTES inline __m512i units(const LowBytes &b, uint64_t two) {
  const __m512i d = _mm512_maskz_permutex2var_epi8(
      kLowHalves, b.low, _mm512_load_si512(kUnitPermutes.index[g]), b.second);
  return Locale::finish(d, static_cast<__mmask16>(two >> 16 * g));
}

template <class Locale, bool kSpecials>
VOK_AVX512_BYTES void run(unsigned char *&in_ref, size_t &inleft_ref,
                          unsigned char *&out_ref, size_t &outleft_ref,
                          const RunFlags &flags) {
  // p: the window; trail: 1 when its first byte is the trail of the lead
  // that ended the window before (the cursor is then p + 1).
  unsigned char *p = in_ref;
  size_t left = inleft_ref;
  uint64_t trail = 0;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  bool stopped = false;
  // A window reads one byte past itself (the second byte of a lead at its
  // end; a step two) and writes at most one unit per byte.
  while (left > kWindow + 1 && outleft >= kWindow * VOK_UNIT_BYTES) {
    const __m512i x = _mm512_loadu_si512(p);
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
    if ((_mm512_movepi8_mask(x) | special | trail) == 0) {
      // ASCII: each byte its own unit.
      for (int k = 0; k < 4; ++k) {
        _mm512_storeu_si512(
            out + 64 * k,
            _mm512_maskz_cvtepu8_epi32(
                0xFFFF, _mm_loadu_si128(
                            reinterpret_cast<const __m128i *>(p + 16 * k))));
      }
      p += kWindow;
      left -= kWindow;
      out += kWindow * VOK_UNIT_BYTES;
      outleft -= kWindow * VOK_UNIT_BYTES;
      continue;
    }
    const __m512i y = _mm512_loadu_si512(p + 1);
    const Classes c = Locale::classify(x, y);
    // The carried trail is no lead and begins no character.
    const uint64_t maybe_lead = c.maybe_lead & ~trail;
    const uint64_t leads = lead_bytes(maybe_lead);
    const uint64_t starts = ~(leads << 1) & ~trail;
    const uint64_t singles = starts & ~maybe_lead;
    if ((leads & ~c.second_ok) != 0 || (singles & ~c.single_ok) != 0 ||
        (singles & special) != 0) {
      // Character by character up to the end of the window, or to the
      // character the loop's character path must take; the next window
      // starts where the steps end.
      unsigned char *const end = p + kWindow;
      p += trail;
      left -= trail;
      trail = 0;
      if (!byte_input::step_until<Locale::step, kSpecials>(
              end, p, left, out, outleft, flags.restore_hex,
              flags.stop_at_nul)) {
        stopped = true;
        break;
      }
      continue;
    }
    // Lane j: the first byte of character j and the byte after it.
    const __m512i b0 = _mm512_maskz_compress_epi8(starts, x);
    const __m512i b1 = _mm512_maskz_compress_epi8(starts, y);
    const uint64_t two = _pext_u64(leads, starts);
    const unsigned n = static_cast<unsigned>(__builtin_popcountll(starts));
    const LowBytes b = Locale::low_bytes(b0, b1, two);
    // At least 32 characters: units 0-31 are all output.
    _mm512_storeu_si512(out, units<Locale, 0>(b, two));
    _mm512_storeu_si512(out + 64, units<Locale, 1>(b, two));
    const uint32_t rest = _bzhi_u32(0xFFFFFFFFu, n - 32);
    _mm512_mask_storeu_epi32(out + 128, static_cast<__mmask16>(rest),
                             units<Locale, 2>(b, two));
    _mm512_mask_storeu_epi32(out + 192, static_cast<__mmask16>(rest >> 16),
                             units<Locale, 3>(b, two));
    trail = leads >> 63;
    p += kWindow;
    left -= kWindow;
    out += n * VOK_UNIT_BYTES;
    outleft -= n * VOK_UNIT_BYTES;
  }
  in_ref = p + trail;
  inleft_ref = left - trail;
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

}  // namespace vok::byte_input::avx512

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_BYTE_INPUT_AVX512_WINDOWS_H
