// The AVX2 kernel, for little-endian input on x86-64 CPUs that have AVX2.
// Per 32-unit chunk, tested with four vector loads: all ASCII is copied as
// it is; BMP text is looked up in the flat table with scalar loads, eight
// units at a time (plain_block while the text has no special units,
// lookup_block, which also substitutes and counts '?' without a branch per
// unit, after one). A gather for the lookups, tried for every
// block and for blocks with characters without PCK code only, was slower
// on the CPUs measured: its latency is not hidden. Chunks with astral or
// illegal values, and whatever else the blocks cannot settle, are done unit
// by unit.
#include "module/kernels.h"

#if VOK_HAVE_AVX2_KERNEL
#include <immintrin.h>

#include <type_traits>

namespace vok::kernels {
namespace {

// Every run asks for the input ahead of the chunk being converted, further
// ahead on the slower lookup path: left to itself, the hardware does not
// fetch early enough from memory (a host converting 64 MiB of text through
// a 4 KiB buffer went 40 % faster; runs in the cache lose nothing). In runs
// whose output is at least this large (2 MiB), the output is also written
// past the cache (the host reads it once, later): ASCII chunks 32 bytes at
// a time, looked-up blocks in 8-byte words. Measured at 64 MiB, against
// plain stores without read-ahead: ASCII 20 % and text 35 % faster; without
// the read-ahead, streaming the lookup path's words gained little.
constexpr size_t kStreamUnits = size_t{1} << 19;
constexpr size_t kCopyAhead = 512;     // bytes, on the ASCII path
constexpr size_t kLookupAhead = 1024;  // bytes, on the lookup path

#define VOK_AVX2 __attribute__((target("avx2")))

// The blocks' pair words past the cache.
struct StreamedWords {
  static void store(unsigned char *p, uint64_t w) {
    _mm_stream_si64(reinterpret_cast<long long *>(p),
                    static_cast<long long>(w));
  }
};

// Asks for the two cache lines of input (what one chunk reads) `ahead`
// bytes past the chunk at p, of which `left` bytes are input, if they are
// still in the input. Always inlined: GCC takes a function that only
// prefetches for one without effect and drops the calls.
__attribute__((always_inline)) inline void read_ahead(const unsigned char *p,
                                                      size_t left,
                                                      size_t ahead) {
  if (left >= kChunk * kUnit + ahead) {
    _mm_prefetch(reinterpret_cast<const char *>(p) + ahead, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(p) + ahead + 64, _MM_HINT_T0);
  }
}

// The 32 BMP units of the chunk at unit i of `in` (at p, its output at q)
// looked up block by block; i ends past the chunk, or at the unit the run
// stops at (then false). kNul when the chunk holds a U+0000 that ends a
// string conversion. `plain` says whether the last chunk looked up had no
// special unit: text like that goes on without them, and its chunks take
// plain_block until one fails; the substituting lookup_block follows, and
// plain holds again after a chunk that needed neither it nor unit-by-unit
// work.
template <bool kNul, class Words>
__attribute__((always_inline)) VOK_AVX2 inline bool lookup_chunk(
    const unsigned char *in, unsigned char *out, const unsigned char *p,
    unsigned char *q, size_t &i, const Flags &flags, uint64_t &questions,
    bool &plain) {
  const size_t end = i + kChunk;
  if (plain) {
    size_t b = 0;
#pragma GCC unroll 4
    for (; b < kChunk / kBlock; ++b) {
      const size_t at = b * kBlock * kUnit;
      if (!plain_block<true, kNul, Words>(p + at, q + at)) break;
    }
    i += b * kBlock;
    if (i == end) return true;
    plain = false;
  }
  const bool substitute = !flags.non_identical_policy;
  const uint64_t before = questions;
  bool exact = false;
  for (; i < end; i += kBlock) {
    if (!lookup_block<true, kNul, true, Words>(in + i * kUnit, out + i * kUnit,
                                               substitute, questions)) {
      exact = true;
      const size_t stop =
          exact_units<true>(in, out, i, i + kBlock, flags, questions);
      if (stop != i + kBlock) {
        i = stop;
        return false;
      }
    }
  }
  plain = questions == before && !exact;
  return true;
}

template <bool kNul, bool kStream>
VOK_AVX2 size_t run(const unsigned char *in, unsigned char *out, size_t units,
                    const Flags &flags, uint64_t &questions) {
  const __m256i not_ascii = _mm256_set1_epi32(static_cast<int>(0xFFFFFF80u));
  const __m256i high = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m256i zero = _mm256_setzero_si256();
  const bool substitute = !flags.non_identical_policy;
  size_t i = 0;
  bool plain = true;  // see lookup_chunk
  // The block at i unit by unit; false when the run stops in it, with i
  // at the unit it stops at.
  auto exact_block = [&]() {
    const size_t stop =
        exact_units<true>(in, out, i, i + kBlock, flags, questions);
    if (stop == i + kBlock) return true;
    i = stop;
    return false;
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
    // In string mode, whether the chunk holds the NUL that ends it; only
    // such chunks pay for the test in their blocks.
    bool nul = false;
    if (kNul) {
      const __m256i z =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(c0, zero),
                                          _mm256_cmpeq_epi32(c1, zero)),
                          _mm256_or_si256(_mm256_cmpeq_epi32(c2, zero),
                                          _mm256_cmpeq_epi32(c3, zero)));
      nul = !_mm256_testz_si256(z, z);
    }
    if (!nul && _mm256_testz_si256(any, not_ascii)) {
      read_ahead(p, (units - i) * kUnit, kCopyAhead);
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
    read_ahead(p, (units - i) * kUnit, kLookupAhead);
    const size_t end = i + kChunk;
    if (!_mm256_testz_si256(any, high)) {
      // Astral or illegal values: the chunk unit by unit.
      i = exact_units<true>(in, out, i, end, flags, questions);
      if (i < end) return i;
      continue;
    }
    using Words = std::conditional_t<kStream, StreamedWords, PlainWords>;
    const bool go_on = kNul && nul
                           ? lookup_chunk<true, Words>(in, out, p, q, i, flags,
                                                       questions, plain)
                           : lookup_chunk<false, Words>(in, out, p, q, i, flags,
                                                        questions, plain);
    if (!go_on) return i;
  }
  for (; units - i >= kBlock; i += kBlock) {
    if (!lookup_block<true, kNul, false>(in + i * kUnit, out + i * kUnit,
                                         substitute, questions) &&
        !exact_block()) {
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
  const bool nul = flags.stop_at_nul;
  const uintptr_t at = reinterpret_cast<uintptr_t>(out);
  if (units < kStreamUnits || (at & (kUnit - 1)) != 0) {
    return nul ? run<true, false>(in, out, units, flags, questions)
               : run<false, false>(in, out, units, flags, questions);
  }
  // A long run whose output is unit-aligned: the units up to the first
  // 32-byte boundary of the output plainly, the rest with streaming stores.
  const size_t head = ((0 - at) & 31) / kUnit;
  const size_t done = nul ? run<true, false>(in, out, head, flags, questions)
                          : run<false, false>(in, out, head, flags, questions);
  if (done < head) return done;
  in += head * kUnit;
  out += head * kUnit;
  const size_t rest =
      nul ? run<true, true>(in, out, units - head, flags, questions)
          : run<false, true>(in, out, units - head, flags, questions);
  // The streamed bytes are ordered before whatever the caller does next.
  _mm_sfence();
  return head + rest;
}

}  // namespace vok::kernels

#endif  // VOK_HAVE_AVX2_KERNEL
