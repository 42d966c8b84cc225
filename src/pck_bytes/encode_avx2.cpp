// The AVX2 kernel of PCK wide characters to PCK bytes, for x86-64 CPUs that
// have AVX2. Per block of eight units: each unit is tested in the vector
// (a single byte 0x00-0x7F or 0xA1-0xDF, or a two-byte value whose code by
// the arithmetic of vok_pckwchar.h has a legal trail byte; not a NUL that
// ends a string, not a possible notation start under a restore bit), its
// bytes computed there (the value itself, or the lead and the trail byte of
// its code), the eight units' bytes packed by a byte shuffle from a table
// and written with two eight-byte stores that end where the output ends,
// so nothing past it is touched. A block with any other unit, and the last
// units of the input, go to the portable kernel, which stops at the unit
// the loop's reader must take.
#include "cpu/cpu_features.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include "pck_bytes/pck_encoder.h"

namespace vok::pck_bytes {
namespace {

#define VOK_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

// For each mask of the eight units that are single bytes, the byte shuffle
// that keeps both bytes of the others and the first of those (each unit's
// lead or only byte at byte 2k, its trail at 2k + 1).
struct PackBytes {
  alignas(16) unsigned char control[256][16];
};

constexpr PackBytes make_pack_bytes() {
  PackBytes t{};
  for (uint32_t m = 0; m < 256; ++m) {
    size_t j = 0;
    for (uint32_t k = 0; k < 8; ++k) {
      t.control[m][j++] = static_cast<unsigned char>(2 * k);
      if ((m >> k & 1) == 0) {
        t.control[m][j++] = static_cast<unsigned char>(2 * k + 1);
      }
    }
    while (j < 16) t.control[m][j++] = 0x80;
  }
  return t;
}

constexpr PackBytes kPackBytes = make_pack_bytes();

// 0 to 23: the shuffle that moves bytes n - 8 .. n - 1 of a vector to the
// front is the sixteen bytes from kIota + n - 8.
struct Iota {
  unsigned char v[24];
};
constexpr Iota make_iota() {
  Iota t{};
  for (unsigned i = 0; i < 24; ++i) t.v[i] = static_cast<unsigned char>(i);
  return t;
}
constexpr Iota kIota = make_iota();

// Whether each unit lies in [first, first + count), as all ones or 0.
VOK_AVX2 inline __m256i in_range(__m256i u, uint32_t first, uint32_t count) {
  const __m256i d =
      _mm256_sub_epi32(u, _mm256_set1_epi32(static_cast<int>(first)));
  return _mm256_cmpeq_epi32(
      _mm256_min_epu32(d, _mm256_set1_epi32(static_cast<int>(count - 1))), d);
}

template <bool kSpecials>
VOK_AVX2 void run(unsigned char *&in_ref, size_t &inleft_ref,
                  unsigned char *&out_ref, size_t &outleft_ref,
                  const RunFlags &flags) {
  constexpr size_t kBlock = 8;
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  const __m256i low_offset = _mm256_set1_epi32(VOK_PCK_LOW_OFFSET);
  const __m256i high_offset = _mm256_set1_epi32(VOK_PCK_HIGH_OFFSET);
  while (inleft >= kBlock * VOK_UNIT_BYTES && outleft >= 2 * kBlock) {
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
    const __m256i single =
        _mm256_or_si256(in_range(u, 0, 0x80), in_range(u, 0xA1, 0x3F));
    const __m256i pair =
        in_range(u, VOK_PCKWCHAR_TWO_BYTE_FIRST,
                 VOK_PCKWCHAR_LAST - VOK_PCKWCHAR_TWO_BYTE_FIRST + 1);
    const __m256i high =
        _mm256_cmpgt_epi32(u, _mm256_set1_epi32(VOK_PCKWCHAR_LOW_LAST));
    const __m256i code =
        _mm256_add_epi32(u, _mm256_blendv_epi8(low_offset, high_offset, high));
    const __m256i trail = _mm256_and_si256(code, _mm256_set1_epi32(0xFF));
    const __m256i trail_ok = _mm256_or_si256(in_range(trail, 0x40, 0x3F),
                                             in_range(trail, 0x80, 0x7D));
    __m256i ok = _mm256_or_si256(single, _mm256_and_si256(pair, trail_ok));
    if (kSpecials) {
      __m256i s = _mm256_setzero_si256();
      if (flags.restore_hex) {
        s = _mm256_or_si256(_mm256_cmpeq_epi32(u, _mm256_set1_epi32('I')),
                            _mm256_cmpeq_epi32(u, _mm256_set1_epi32('N')));
      }
      if (flags.stop_at_nul) {
        s = _mm256_or_si256(s, _mm256_cmpeq_epi32(u, _mm256_setzero_si256()));
      }
      ok = _mm256_andnot_si256(s, ok);
    }
    if (_mm256_movemask_ps(_mm256_castsi256_ps(ok)) != 0xFF) break;
    // Each unit's bytes in the low 16 bits of its lane, first byte lowest.
    const __m256i two = _mm256_or_si256(_mm256_srli_epi32(code, 8),
                                        _mm256_slli_epi32(trail, 8));
    const __m256i bytes = _mm256_blendv_epi8(two, u, single);
    const __m256i words =
        _mm256_permute4x64_epi64(_mm256_packus_epi32(bytes, bytes), 0x08);
    const uint32_t singles =
        static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(single)));
    const __m128i packed = _mm_shuffle_epi8(
        _mm256_castsi256_si128(words),
        _mm_load_si128(
            reinterpret_cast<const __m128i *>(kPackBytes.control[singles])));
    const size_t n =
        2 * kBlock - static_cast<size_t>(__builtin_popcount(singles));
    // Bytes 0-7 and bytes n - 8 .. n - 1, which overlap when n < 16.
    const __m128i last = _mm_shuffle_epi8(
        packed,
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(kIota.v + n - 8)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + n - 8), last);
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

void avx2_encode_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                        size_t &outleft, const RunFlags &flags) {
  with_specials_if_asked<run<true>, run<false>>(in, inleft, out, outleft,
                                                flags);
}

}  // namespace vok::pck_bytes
#endif  // VOK_HAVE_X86_KERNELS
