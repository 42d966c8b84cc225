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
// An Encoder has, compiled for AVX-512:
//   encode(u, w, keep)   the mask of the units of u it converts, their
//                        bytes w and the mask `keep` of the bytes of w that
//                        belong to the output (bit 4k for lane k's first);
//   kMaxBytes            the most bytes one unit makes;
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

// Spreads the bits of a 16-bit mask to bit `at` of each 4-bit group.
VOK_AVX512 inline uint64_t spread(uint32_t m, int at) {
  return _pdep_u64(m & 0xFFFF, 0x1111111111111111ull << at);
}

template <class Encoder, bool kSpecials>
VOK_AVX512 void run(unsigned char *&in_ref, size_t &inleft_ref,
                    unsigned char *&out_ref, size_t &outleft_ref,
                    const RunFlags &flags) {
  constexpr size_t kBlock = 16;
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  while (inleft >= kBlock * VOK_UNIT_BYTES &&
         outleft >= Encoder::kMaxBytes * kBlock) {
    const __m512i u = _mm512_loadu_si512(in);
    __m512i w;
    uint64_t keep;
    __mmask16 ok = Encoder::encode(u, w, keep);
    if (kSpecials) {
      __mmask16 s = 0;
      if (flags.restore_hex) {
        s = _mm512_cmpeq_epi32_mask(u, set('I')) |
            _mm512_cmpeq_epi32_mask(u, set('N'));
      }
      if (flags.stop_at_nul) s |= _mm512_testn_epi32_mask(u, u);
      ok &= static_cast<__mmask16>(~s);
    }
    if (ok != kAll) break;
    const __m512i packed = _mm512_maskz_compress_epi8(keep, w);
    const unsigned n = static_cast<unsigned>(__builtin_popcountll(keep));
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, n), packed);
    in += kBlock * VOK_UNIT_BYTES;
    inleft -= kBlock * VOK_UNIT_BYTES;
    out += n;
    outleft -= n;
  }
  Encoder::portable(in, inleft, out, outleft, flags);
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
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
