// The AVX-512 kernel of EUC wide characters to EUC-JP bytes, for x86-64
// CPUs with AVX-512 (F, BW, VL and VBMI2). Per block of sixteen units, on
// mask registers: each unit holds only the tag and the low 14 bits (what
// __get_eucwchar builds), its fields make a character of its code set with
// a byte form (code set 0: 0x00-0x8D, 0x90-0x9F; code sets 1 and 3: two
// graphic 7-bit fields; code set 2: one), and it is not a NUL that ends a
// string or a possible notation start under a restore bit. Its one to three
// bytes are computed in its lane, the bytes that belong to the output moved
// to the front by a byte compression and written with a masked store of
// exactly that many bytes. A block with any other unit, and the last units
// of the input, go to the portable kernel, which stops at the unit the
// loop's reader must take.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include "euc_bytes/euc_encoder.h"

namespace vok::euc_bytes {
namespace {

#define VOK_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi2,popcnt")))

// The zero-masking forms with every lane selected are the plain operations;
// GCC 12 takes the plain intrinsics' undefined source for an uninitialized
// read.
constexpr __mmask16 kAll = 0xFFFF;

// Which lanes lie in [first, first + count).
VOK_AVX512 inline __mmask16 in_range(__m512i v, uint32_t first,
                                     uint32_t count) {
  return _mm512_cmplt_epu32_mask(
      _mm512_sub_epi32(v, _mm512_set1_epi32(static_cast<int>(first))),
      _mm512_set1_epi32(static_cast<int>(count)));
}

VOK_AVX512 inline __m512i set(uint32_t v) {
  return _mm512_set1_epi32(static_cast<int>(v));
}

template <bool kSpecials>
VOK_AVX512 void run(unsigned char *&in_ref, size_t &inleft_ref,
                    unsigned char *&out_ref, size_t &outleft_ref,
                    const RunFlags &flags) {
  constexpr size_t kBlock = 16;
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  while (inleft >= kBlock * VOK_UNIT_BYTES && outleft >= 3 * kBlock) {
    const __m512i u = _mm512_loadu_si512(in);
    const __mmask16 shape =
        _mm512_testn_epi32_mask(u, set(~(kEucTagMask | kEucLowBits)));
    const __m512i tag = _mm512_and_si512(u, set(kEucTagMask));
    const __mmask16 cs0 = _mm512_testn_epi32_mask(u, set(kEucTagMask));
    const __mmask16 cs1 = _mm512_cmpeq_epi32_mask(tag, set(kEucTagCs1));
    const __mmask16 cs2 = _mm512_cmpeq_epi32_mask(tag, set(kEucTagCs2));
    const __mmask16 cs3 = _mm512_cmpeq_epi32_mask(tag, set(kEucTagCs3));
    const __m512i b =
        _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, u, 7), set(0x7F));
    const __m512i c = _mm512_and_si512(u, set(0x7F));
    const __mmask16 b_graphic = in_range(b, 0x21, 0x5E);
    const __mmask16 c_graphic = in_range(c, 0x21, 0x5E);
    const __mmask16 b_zero = _mm512_testn_epi32_mask(b, b);
    const __mmask16 single =
        cs0 & (in_range(u, 0, 0x8E) | in_range(u, 0x90, 0x10));
    __mmask16 ok = shape & (single | (cs2 & b_zero & c_graphic) |
                            ((cs1 | cs3) & b_graphic & c_graphic));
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
    // Each unit's bytes from bit 0 up: the byte itself; the two fields with
    // bit 7 set; 0x8E then the field; 0x8F then the two fields.
    const __m512i b80 = _mm512_or_si512(b, set(0x80));
    const __m512i c80 =
        _mm512_maskz_slli_epi32(kAll, _mm512_or_si512(c, set(0x80)), 8);
    const __m512i two = _mm512_or_si512(b80, c80);
    const __m512i ss2 = _mm512_or_si512(set(kEucSs2), c80);
    const __m512i ss3 =
        _mm512_or_si512(set(kEucSs3), _mm512_maskz_slli_epi32(kAll, two, 8));
    __m512i w = _mm512_mask_blend_epi32(cs1, u, two);
    w = _mm512_mask_blend_epi32(cs2, w, ss2);
    w = _mm512_mask_blend_epi32(cs3, w, ss3);
    const uint64_t keep =
        0x1111111111111111ull |
        _pdep_u64(static_cast<uint16_t>(~cs0), 0x2222222222222222ull) |
        _pdep_u64(cs3, 0x4444444444444444ull);
    const __m512i packed = _mm512_maskz_compress_epi8(keep, w);
    const unsigned n = static_cast<unsigned>(__builtin_popcountll(keep));
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, n), packed);
    in += kBlock * VOK_UNIT_BYTES;
    inleft -= kBlock * VOK_UNIT_BYTES;
    out += n;
    outleft -= n;
  }
  kPortableEncode(in, inleft, out, outleft, flags);
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
}

}  // namespace

void avx512_encode_kernel(unsigned char *&in, size_t &inleft,
                          unsigned char *&out, size_t &outleft,
                          const RunFlags &flags) {
  if (flags.restore_hex || flags.stop_at_nul) {
    run<true>(in, inleft, out, outleft, flags);
  } else {
    run<false>(in, inleft, out, outleft, flags);
  }
}

}  // namespace vok::euc_bytes
#endif  // VOK_HAVE_X86_KERNELS
