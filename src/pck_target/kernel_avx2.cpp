// The AVX2 kernel, for little-endian input on x86-64 CPUs that have AVX2.
// Per 32-unit chunk, tested with four vector loads: all ASCII is copied as
// it is; BMP text is looked up in the flat table eight units at a time,
// each entry loaded straight into a 16-bit vector lane, then tested,
// substituted ('?' for characters without PCK code, counted) and widened
// to the 32-bit output units in the vector. Chunks with astral or illegal
// values, and blocks that the vector cannot settle, are done unit by unit.
// Gathers, tried for every block and for blocks with characters without
// PCK code only, were slower on the CPUs measured (their latency is not
// hidden), and so were scalar lookups paired into 64-bit words (a quarter
// more instructions per unit).
#include "pck_target/avx2_blocks.h"

#if VOK_HAVE_X86_KERNELS
namespace vok::kernels {
namespace {

using namespace x86;

// The eight units at p (none above U+FFFF) looked up into e, and written
// to q when none is special; false, with nothing written, otherwise. The
// path of text: one test per block. bit15 holds 0x8000 in every lane (as
// an argument, so that GCC makes it once per run rather than once per
// chunk).
template <bool kNul, bool kStream>
VOK_AVX2 inline bool plain_block(const unsigned char *p, unsigned char *q,
                                 __m128i bit15, __m128i &e) {
  e = block_entries(p);
  if (has_special<kNul>(e, bit15)) return false;
  store_block<kStream>(q, e);
  return true;
}

// The 32 BMP units of the chunk at unit i of `in` looked up; i ends past
// the chunk, or at the unit the run stops at (then false). kNul in string
// mode, where a U+0000 ends the conversion: one more vector operation per
// block finds it.
template <bool kNul, bool kStream>
__attribute__((always_inline)) VOK_AVX2 inline bool lookup_chunk(
    const unsigned char *in, unsigned char *out, size_t &i, const Flags &flags,
    uint64_t &questions, __m128i bit15) {
  const unsigned char *p = in + i * kUnit;
  unsigned char *q = out + i * kUnit;
  // The blocks written one after another, at fixed offsets: as a loop,
  // GCC keeps the offsets in registers and runs out of them.
  constexpr size_t k = kBlock * kUnit;
  __m128i e;
  size_t b = 0;
  if (!plain_block<kNul, kStream>(p, q, bit15, e)) {
    b = 0;
  } else if (!plain_block<kNul, kStream>(p + k, q + k, bit15, e)) {
    b = 1;
  } else if (!plain_block<kNul, kStream>(p + 2 * k, q + 2 * k, bit15, e)) {
    b = 2;
  } else if (!plain_block<kNul, kStream>(p + 3 * k, q + 3 * k, bit15, e)) {
    b = 3;
  } else {
    i += kChunk;
    return true;
  }
  const size_t end = i + kChunk;
  i = special_blocks<kNul, kStream>(in, out, i + b * kBlock, end, flags,
                                    questions, e);
  return i == end;
}

// The kernel over [0, units) of `in`, of which `readable` units (at least
// `units`) are input.
template <bool kNul, bool kStream>
VOK_AVX2 size_t avx2_run(const unsigned char *in, unsigned char *out,
                         size_t units, size_t readable, const Flags &flags,
                         uint64_t &questions) {
  const __m256i not_ascii = _mm256_set1_epi32(static_cast<int>(0xFFFFFF80u));
  const __m256i high = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m256i zero = _mm256_setzero_si256();
  const __m128i bit15 = _mm_set1_epi16(static_cast<short>(0x8000));
  size_t i = 0;
  while (units - i >= kChunk) {
    const unsigned char *p = in + i * kUnit;
    unsigned char *q = out + i * kUnit;
    const auto *pv = reinterpret_cast<const __m256i *>(p);
    const __m256i c0 = _mm256_loadu_si256(pv);
    const __m256i c1 = _mm256_loadu_si256(pv + 1);
    const __m256i c2 = _mm256_loadu_si256(pv + 2);
    const __m256i c3 = _mm256_loadu_si256(pv + 3);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(c0, c1), _mm256_or_si256(c2, c3));
    bool copy = _mm256_testz_si256(any, not_ascii) != 0;
    if (kNul && copy) {
      // In string mode an ASCII chunk may hold the NUL that ends the
      // string; then it is looked up like any other, whose blocks find it.
      const __m256i z =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(c0, zero),
                                          _mm256_cmpeq_epi32(c1, zero)),
                          _mm256_or_si256(_mm256_cmpeq_epi32(c2, zero),
                                          _mm256_cmpeq_epi32(c3, zero)));
      copy = _mm256_testz_si256(z, z) != 0;
    }
    if (copy) {
      read_ahead(p, (readable - i) * kUnit, kCopyAhead);
      auto *qv = reinterpret_cast<__m256i *>(q);
      if (kStream) {
        // q is 32-byte aligned: the run starts so, chunks are 128 bytes.
        _mm256_stream_si256(qv, c0);
        _mm256_stream_si256(qv + 1, c1);
        _mm256_stream_si256(qv + 2, c2);
        _mm256_stream_si256(qv + 3, c3);
      } else {
        _mm256_storeu_si256(qv, c0);
        _mm256_storeu_si256(qv + 1, c1);
        _mm256_storeu_si256(qv + 2, c2);
        _mm256_storeu_si256(qv + 3, c3);
      }
      i += kChunk;
      continue;
    }
    read_ahead(p, (readable - i) * kUnit, kLookupAhead);
    const size_t end = i + kChunk;
    if (!_mm256_testz_si256(any, high)) {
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

// The runs as vector_kernel takes them: streamed output starts at a 32-byte
// boundary.
struct Avx2Runs {
  static constexpr size_t kAlign = 32;
  template <bool kNul, bool kStream>
  static size_t run(const unsigned char *in, unsigned char *out, size_t units,
                    size_t readable, const Flags &flags, uint64_t &questions) {
    return avx2_run<kNul, kStream>(in, out, units, readable, flags, questions);
  }
};

}  // namespace

size_t avx2_kernel(const unsigned char *in, unsigned char *out, size_t units,
                   const Flags &flags, uint64_t &questions) {
  return vector_kernel<Avx2Runs>(in, out, units, flags, questions);
}

}  // namespace vok::kernels

#endif  // VOK_HAVE_X86_KERNELS
