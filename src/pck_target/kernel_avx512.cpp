// The AVX-512 kernel, for little-endian input on x86-64 CPUs that have
// AVX-512F and BW: the AVX2 kernel's scheme (avx2_blocks.h) with 64-byte
// vectors where they pay. A 32-unit chunk is tested with two loads and,
// when all ASCII, copied with two stores; text is looked up sixteen units
// at a time (two eight-unit blocks), tested once and widened to its output
// units in one 64-byte store. A half-chunk with an entry that needs more
// than a store goes the shared eight-unit way. Measured on a CPU with full
// 512-bit units: ASCII in the cache at the copy floor (the AVX2 kernel's
// 32-byte stores took 1.6 times its time), Japanese text about 10 % faster.
// Gathers stay out here too: a 16-lane gather cost more than sixteen
// inserts.
#include "pck_target/avx2_blocks.h"

#if VOK_HAVE_X86_KERNELS
namespace vok::kernels {
namespace {

using namespace x86;

#define VOK_AVX512 __attribute__((target("avx512f,avx512bw,avx2")))

constexpr size_t kHalf = 2 * kBlock;  // units of one 16-lane lookup

// Bit 15 of a lane (of the lane less one with kNul) marks what needs more
// than a store, as in has_special, over sixteen lanes.
template <bool kNul>
VOK_AVX512 inline bool has_special16(__m256i e, __m256i bit15) {
  const __m256i s = kNul ? _mm256_add_epi16(e, _mm256_set1_epi16(-1)) : e;
  return !_mm256_testz_si256(s, bit15);
}

// Sixteen 16-bit lanes as sixteen output units. The zero-masking form with
// every lane selected is the plain widening; GCC 12 takes the plain
// intrinsic's undefined source for an uninitialized read.
VOK_AVX512 inline __m512i widen(__m256i e) {
  return _mm512_maskz_cvtepu16_epi32(0xFFFF, e);
}

// 64 bytes of output, plainly or, with kStream, past the cache (q is then
// 64-byte aligned).
template <bool kStream>
VOK_AVX512 inline void store64(unsigned char *q, __m512i v) {
  if (kStream) {
    _mm512_stream_si512(reinterpret_cast<__m512i *>(q), v);
  } else {
    _mm512_storeu_si512(q, v);
  }
}

// The sixteen units at p (none above U+FFFF) looked up and written to q
// when none is special; false, with nothing written and the entries of the
// first eight in `first`, otherwise.
template <bool kNul, bool kStream>
VOK_AVX512 inline bool plain_half(const unsigned char *p, unsigned char *q,
                                  __m256i bit15, __m128i &first) {
  const __m128i e0 = block_entries(p);
  const __m128i e1 = block_entries(p + kBlock * kUnit);
  const __m256i e = _mm256_inserti128_si256(_mm256_castsi128_si256(e0), e1, 1);
  if (has_special16<kNul>(e, bit15)) {
    first = e0;
    return false;
  }
  store64<kStream>(q, widen(e));
  return true;
}

// The 32 BMP units of the chunk at unit i looked up, as lookup_chunk in the
// AVX2 kernel: i ends past the chunk, or at the unit the run stops at
// (then false).
template <bool kNul, bool kStream>
__attribute__((always_inline)) VOK_AVX512 inline bool lookup_chunk(
    const unsigned char *in, unsigned char *out, size_t &i, const Flags &flags,
    uint64_t &questions, __m256i bit15) {
  constexpr size_t k = kHalf * kUnit;
  const unsigned char *p = in + i * kUnit;
  unsigned char *q = out + i * kUnit;
  __m128i e;
  size_t h = 0;
  if (!plain_half<kNul, kStream>(p, q, bit15, e)) {
    h = 0;
  } else if (!plain_half<kNul, kStream>(p + k, q + k, bit15, e)) {
    h = 1;
  } else {
    i += kChunk;
    return true;
  }
  const size_t end = i + kChunk;
  i = special_blocks<kNul, kStream>(in, out, i + h * kHalf, end, flags,
                                    questions, e);
  return i == end;
}

// The kernel over [0, units) of `in`, of which `readable` units (at least
// `units`) are input.
template <bool kNul, bool kStream>
VOK_AVX512 size_t avx512_run(const unsigned char *in, unsigned char *out,
                             size_t units, size_t readable, const Flags &flags,
                             uint64_t &questions) {
  const __m512i not_ascii = _mm512_set1_epi32(static_cast<int>(0xFFFFFF80u));
  const __m512i high = _mm512_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m256i bit15 = _mm256_set1_epi16(static_cast<short>(0x8000));
  size_t i = 0;
  while (units - i >= kChunk) {
    const unsigned char *p = in + i * kUnit;
    unsigned char *q = out + i * kUnit;
    const __m512i c0 = _mm512_loadu_si512(p);
    const __m512i c1 = _mm512_loadu_si512(p + 64);
    const __m512i any = _mm512_or_si512(c0, c1);
    bool copy = _mm512_test_epi32_mask(any, not_ascii) == 0;
    if (kNul && copy) {
      // In string mode an ASCII chunk may hold the NUL that ends the
      // string; then it is looked up like any other, whose blocks find it.
      copy = (_mm512_testn_epi32_mask(c0, c0) |
              _mm512_testn_epi32_mask(c1, c1)) == 0;
    }
    if (copy) {
      read_ahead(p, (readable - i) * kUnit, kCopyAhead);
      store64<kStream>(q, c0);
      store64<kStream>(q + 64, c1);
      i += kChunk;
      continue;
    }
    read_ahead(p, (readable - i) * kUnit, kLookupAhead);
    const size_t end = i + kChunk;
    if (_mm512_test_epi32_mask(any, high) != 0) {
      // Astral or illegal values: the chunk unit by unit.
      i = exact_units<true>(in, out, i, end, flags, questions);
      if (i < end) return i;
      continue;
    }
    if (!lookup_chunk<kNul, kStream>(in, out, i, flags, questions, bit15)) {
      return i;
    }
  }
  return tail_units<kNul>(in, out, i, units, flags, questions);
}

#undef VOK_AVX512

// The runs as vector_kernel takes them: streamed output starts at a 64-byte
// boundary.
struct Avx512Runs {
  static constexpr size_t kAlign = 64;
  template <bool kNul, bool kStream>
  static size_t run(const unsigned char *in, unsigned char *out, size_t units,
                    size_t readable, const Flags &flags, uint64_t &questions) {
    return avx512_run<kNul, kStream>(in, out, units, readable, flags,
                                     questions);
  }
};

}  // namespace

size_t avx512_kernel(const unsigned char *in, unsigned char *out, size_t units,
                     const Flags &flags, uint64_t &questions) {
  return vector_kernel<Avx512Runs>(in, out, units, flags, questions);
}

}  // namespace vok::kernels

#endif  // VOK_HAVE_X86_KERNELS
