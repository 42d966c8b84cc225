// The AVX2 kernel, for little-endian input on x86-64 CPUs that have AVX2.
// Per 32-unit chunk: all ASCII is copied as it is; BMP text is looked up in
// the flat table with scalar loads, eight units at a time, which is faster
// than a gather on the CPUs measured; a chunk that turns out to hold
// characters without PCK code (or an illegal unit) goes on by gathers,
// which substitute and count '?' without a branch per unit. Whatever the
// vectors cannot settle is done unit by unit. Plain stores throughout:
// streaming ones cost more on the lookup path than they save.
#include "module/kernels.h"

#if VOK_HAVE_AVX2_KERNEL
#include <immintrin.h>

namespace vok::kernels {
namespace {

#define VOK_AVX2 __attribute__((target("avx2")))

// Eight BMP units looked up by a gather; characters without PCK code become
// '?' and are counted. Written only when none of them needs the
// character-by-character path (astral or illegal values, characters
// without PCK code under a policy, U+0000 with kNul), else false and
// nothing written.
template <bool kNul>
VOK_AVX2 inline bool gather_block(const unsigned char *in, unsigned char *out,
                                  bool policy, uint64_t &questions) {
  const int *flat = reinterpret_cast<const int *>(ucs2_to_pckwchar_flat);
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
  if (!_mm256_testz_si256(u, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u))))
    return false;
  // Each lane reads two table entries; U+FFFF, the last one, is masked out
  // so that no read passes the end of the table. Its lane keeps 0xFFFF,
  // the marker of an illegal value.
  const __m256i mask =
      _mm256_xor_si256(_mm256_cmpeq_epi32(u, low16), _mm256_set1_epi32(-1));
  __m256i v = _mm256_mask_i32gather_epi32(low16, flat, u, mask, 2);
  v = _mm256_and_si256(v, low16);
  const __m256i no_pck = _mm256_cmpeq_epi32(v, _mm256_set1_epi32(kFlatNoPck));
  __m256i stop = _mm256_cmpeq_epi32(v, _mm256_set1_epi32(kFlatIllegal));
  if (policy) stop = _mm256_or_si256(stop, no_pck);
  if (kNul) stop = _mm256_or_si256(stop, _mm256_cmpeq_epi32(v, _mm256_setzero_si256()));
  if (!_mm256_testz_si256(stop, stop)) return false;
  v = _mm256_blendv_epi8(v, _mm256_set1_epi32(kQuestionMark), no_pck);
  questions += static_cast<unsigned>(
      __builtin_popcount(_mm256_movemask_ps(_mm256_castsi256_ps(no_pck))));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v);
  return true;
}

template <bool kNul>
VOK_AVX2 size_t run(const unsigned char *in, unsigned char *out, size_t units,
                    const Flags &flags, uint64_t &questions) {
  const __m256i not_ascii = _mm256_set1_epi32(static_cast<int>(0xFFFFFF80u));
  const __m256i high = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m256i zero = _mm256_setzero_si256();
  const bool policy = flags.non_identical_policy;
  size_t i = 0;
  // The block at i unit by unit; false when the run stops in it, at i.
  auto exact_block = [&]() {
    const size_t end = i + kBlock;
    i = exact_units<true>(in, out, i, end, flags, questions);
    return i == end;
  };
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
    if (_mm256_testz_si256(any, not_ascii)) {
      bool copy = true;
      if (kNul) {
        const __m256i z = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi32(c0, zero),
                            _mm256_cmpeq_epi32(c1, zero)),
            _mm256_or_si256(_mm256_cmpeq_epi32(c2, zero),
                            _mm256_cmpeq_epi32(c3, zero)));
        copy = _mm256_testz_si256(z, z);
      }
      if (copy) {
        auto *qv = reinterpret_cast<__m256i *>(q);
        _mm256_storeu_si256(qv, c0);
        _mm256_storeu_si256(qv + 1, c1);
        _mm256_storeu_si256(qv + 2, c2);
        _mm256_storeu_si256(qv + 3, c3);
        i += kChunk;
        continue;
      }
    }
    const size_t end = i + kChunk;
    if (!_mm256_testz_si256(any, high)) {
      // Astral or illegal values: the chunk unit by unit.
      i = exact_units<true>(in, out, i, end, flags, questions);
      if (i < end) return i;
      continue;
    }
    while (i < end &&
           lookup_block<true, kNul>(in + i * kUnit, out + i * kUnit)) {
      i += kBlock;
    }
    // A block was special: the rest of the chunk by gathers.
    while (i < end) {
      if (gather_block<kNul>(in + i * kUnit, out + i * kUnit, policy,
                             questions)) {
        i += kBlock;
      } else if (!exact_block()) {
        return i;
      }
    }
  }
  while (units - i >= kBlock) {
    if (lookup_block<true, kNul>(in + i * kUnit, out + i * kUnit) ||
        gather_block<kNul>(in + i * kUnit, out + i * kUnit, policy,
                           questions)) {
      i += kBlock;
    } else if (!exact_block()) {
      return i;
    }
  }
  return exact_units<true>(in, out, i, units, flags, questions);
}

#undef VOK_AVX2

}  // namespace

size_t avx2_kernel(const unsigned char *in, unsigned char *out, size_t units,
                   const Flags &flags, uint64_t &questions) {
  // Big-endian input and possible notations go the portable way.
  if (!flags.little_endian || flags.restore_hex) {
    return scalar_kernel(in, out, units, flags, questions);
  }
  return flags.stop_at_nul ? run<true>(in, out, units, flags, questions)
                           : run<false>(in, out, units, flags, questions);
}

}  // namespace vok::kernels

#endif  // VOK_HAVE_AVX2_KERNEL
