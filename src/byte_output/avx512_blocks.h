// The AVX-512 kernel of the byte output room (AVX-512 F, BW, VL and VBMI2),
// over a locale's encoder of sixteen units (PCK: pck_bytes/encode_avx512.cpp;
// EUC-JP: euc_bytes/encode_avx512.cpp). Per block of sixteen units the
// encoder tells on a mask register which units it can convert and puts each
// unit's one to three bytes into its 32-bit lane, first byte lowest, with
// the mask of the lanes' bytes that belong to the output; a unit that is a
// NUL ending a string or a possible notation start under a restore bit is
// left out here. A block whose every unit can be converted has its bytes
// moved to the front by a byte compression and written with a masked store
// of exactly that many bytes. A block with any other unit, and the last
// units of the input, go to the module's portable kernel, which stops at
// the unit the loop's reader must take.
//
// Thirty-two units at a time, the units of both locales' common characters
// fit in 16 bits and make at most two bytes: the encoder's second form
// takes the two vectors of sixteen units with their 16 bits put side by
// side, computes the bytes of each unit in its 16-bit lane and tells which
// of the 32 it converts, so that one compression and one masked store
// write up to 64 bytes. Where that form does not convert all 32 (a unit of
// EUC-JP's code set 3 makes three bytes), the first sixteen take the form
// of sixteen 32-bit lanes, and the loop goes on after them.
//
// An Encoder has, compiled for AVX-512:
//   encode(u, w, keep)   the mask of the units of u it converts, their
//                        bytes w and the mask `keep` of the bytes of w that
//                        belong to the output (bit 4k for lane k's first);
//   kMaxBytes            the most bytes one unit makes;
//   encode2(k, a, b, w, keep)
//                        the same for the 32 units of a then b, on a 32-bit
//                        mask, each unit's bytes in 16-bit lane k (bit 2k
//                        of keep for its first byte); any unit it leaves
//                        out the first form may still convert;
//   kMaxBytes2           the most bytes one unit makes in that form;
//   Constants2           the constants of that form (k), made once per
//                        loop;
//   portable             the module's portable kernel.
#ifndef VOK_BYTE_OUTPUT_AVX512_BLOCKS_H
#define VOK_BYTE_OUTPUT_AVX512_BLOCKS_H

#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/run_kernel.h"
#include "vok_iconv.h"

#define VOK_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi2,popcnt")))

namespace vok::byte_output::avx512 {

// Every lane: the zero-masking forms with every lane selected are the plain
// operations; GCC 12 takes the plain intrinsics' undefined source for an
// uninitialized read.
inline constexpr __mmask16 kAll = 0xFFFF;

VOK_AVX512 inline __m512i set(uint32_t v) {
  return _mm512_set1_epi32(static_cast<int>(v));
}

// Which lanes lie in [first, first + count).
VOK_AVX512 inline __mmask16 in_range(__m512i v, uint32_t first,
                                     uint32_t count) {
  return _mm512_cmplt_epu32_mask(_mm512_sub_epi32(v, set(first)), set(count));
}

VOK_AVX512 inline __m512i set16(uint32_t v) {
  return _mm512_set1_epi16(static_cast<short>(v));
}

// Which 16-bit lanes lie in [first, first + count).
VOK_AVX512 inline __mmask32 in_range16(__m512i v, __m512i first,
                                       __m512i count) {
  return _mm512_cmplt_epu16_mask(_mm512_sub_epi16(v, first), count);
}

// A constant kept in a register through a loop: it passes an empty asm, so
// that the compiler cannot build it anew from its immediate in each pass.
VOK_AVX512 inline __m512i kept(__m512i v) {
  asm("" : "+v"(v));
  return v;
}

VOK_AVX512 inline __m512i kept16(uint32_t v) { return kept(set16(v)); }

// The low (kHigh: high) 16 bits of the units of a, then of b, in order.
template <bool kHigh>
VOK_AVX512 inline __m512i halves(__m512i a, __m512i b) {
  const __m512i even = _mm512_set_epi16(
      62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28,
      26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  return _mm512_permutex2var_epi16(
      a, kHigh ? _mm512_add_epi16(even, set16(1)) : even, b);
}

// The keep mask of 32 lanes of 16 bits: the first byte of lane k (bit 2k)
// always, its second (bit 2k + 1) where `second` has bit k.
VOK_AVX512 inline uint64_t pairs(uint32_t second) {
  return 0x5555555555555555ull | _pdep_u64(second, 0xAAAAAAAAAAAAAAAAull);
}

// Spreads the bits of a 16-bit mask to bit `at` of each 4-bit group.
VOK_AVX512 inline uint64_t spread(uint32_t m, int at) {
  return _pdep_u64(m & 0xFFFF, 0x1111111111111111ull << at);
}

// The units of u that may begin a notation under a restore bit or are a
// NUL that ends a string.
VOK_AVX512 inline uint32_t specials(__m512i u, const RunFlags &flags) {
  __mmask16 s = 0;
  if (flags.restore_hex) {
    s = _mm512_cmpeq_epi32_mask(u, set('I')) |
        _mm512_cmpeq_epi32_mask(u, set('N'));
  }
  if (flags.stop_at_nul) s |= _mm512_testn_epi32_mask(u, u);
  return s;
}

// Writes the bytes of w that keep selects, in order, with a masked store of
// exactly that many; returns their number.
VOK_AVX512 inline unsigned put_kept(unsigned char *out, __m512i w,
                                    uint64_t keep) {
  const unsigned n = static_cast<unsigned>(__builtin_popcountll(keep));
  _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, n),
                          _mm512_maskz_compress_epi8(keep, w));
  return n;
}

// The cursors of the block loop.
struct Cursors {
  const unsigned char *in;
  unsigned char *out;
  size_t outleft;
};

// Thirty-two units at a time while all convert and their most bytes fit.
// A function of its own, so that the encoder's constants stay in registers
// through its loop.
template <class Encoder, bool kSpecials>
VOK_AVX512 __attribute__((noinline)) Cursors run32(Cursors c,
                                                   const unsigned char *end,
                                                   const RunFlags &flags) {
  constexpr size_t kStep = 32 * VOK_UNIT_BYTES;
  const typename Encoder::Constants2 k;
  while (static_cast<size_t>(end - c.in) >= kStep &&
         c.outleft >= 32 * Encoder::kMaxBytes2) {
    const __m512i a = _mm512_loadu_si512(c.in);
    const __m512i b = _mm512_loadu_si512(c.in + kStep / 2);
    __m512i w;
    uint64_t keep;
    uint32_t ok = Encoder::encode2(k, a, b, w, keep);
    if (kSpecials) ok &= ~(specials(a, flags) | specials(b, flags) << 16);
    if (ok != ~0u) break;
    const unsigned n = put_kept(c.out, w, keep);
    c.in += kStep;
    c.out += n;
    c.outleft -= n;
  }
  return c;
}

template <class Encoder, bool kSpecials>
VOK_AVX512 void run(unsigned char *&in_ref, size_t &inleft_ref,
                    unsigned char *&out_ref, size_t &outleft_ref,
                    const RunFlags &flags) {
  constexpr size_t kBlock = 16;
  constexpr size_t kStep = kBlock * VOK_UNIT_BYTES;
  const unsigned char *const end = in_ref + inleft_ref;
  Cursors c{in_ref, out_ref, outleft_ref};
  for (;;) {
    c = run32<Encoder, kSpecials>(c, end, flags);
    // Then sixteen, where the 32 did not all convert or fit.
    if (static_cast<size_t>(end - c.in) < kStep ||
        c.outleft < kBlock * Encoder::kMaxBytes) {
      break;
    }
    const __m512i u = _mm512_loadu_si512(c.in);
    __m512i w;
    uint64_t keep;
    __mmask16 ok = Encoder::encode(u, w, keep);
    if (kSpecials) ok &= static_cast<__mmask16>(~specials(u, flags));
    if (ok != kAll) break;
    const unsigned n = put_kept(c.out, w, keep);
    c.in += kStep;
    c.out += n;
    c.outleft -= n;
  }
  in_ref = const_cast<unsigned char *>(c.in);
  inleft_ref = static_cast<size_t>(end - c.in);
  out_ref = c.out;
  outleft_ref = c.outleft;
  Encoder::portable(in_ref, inleft_ref, out_ref, outleft_ref, flags);
}

// The RunKernel of an encoder.
template <class Encoder>
void kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
            size_t &outleft, const RunFlags &flags) {
  with_specials_if_asked<run<Encoder, true>, run<Encoder, false>>(
      in, inleft, out, outleft, flags);
}

}  // namespace vok::byte_output::avx512

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_BYTE_OUTPUT_AVX512_BLOCKS_H
