// The eight-unit blocks that the x86 vector kernels (kernel_avx2.cpp,
// kernel_avx512.cpp) share: the read-ahead, the lookup of eight units into
// 16-bit lanes, their store as output units, the test for entries that need
// more than a store, and the blocks that substitute or go unit by unit.
// Compiled for AVX2; the AVX-512 kernel's functions, whose targets include
// it, inline them.
#ifndef VOK_PCK_TARGET_AVX2_BLOCKS_H
#define VOK_PCK_TARGET_AVX2_BLOCKS_H

#include "pck_target/kernels.h"

#if VOK_HAVE_X86_KERNELS
#include <immintrin.h>

#include <cstring>

#define VOK_AVX2 __attribute__((target("avx2")))

namespace vok::kernels::x86 {

// Every run asks for the input ahead of the chunk being converted, further
// ahead on the slower lookup path, as far as the caller's input goes, also
// past the units the output has room for: left to itself, the hardware
// does not fetch early enough from memory (a host converting 64 MiB of text
// through a 4 KiB buffer went 40 % faster, and 25 % more once the read-ahead
// crossed the ends of its calls; runs in the cache lose nothing). In runs
// whose output is at least this large (2 MiB), the output is also written
// past the cache (the host reads it once, later), a vector at a time.
// Measured at 64 MiB, against plain stores without read-ahead: ASCII 20 %
// and text 35 % faster; without the read-ahead, streaming the lookup path's
// output gained little. The lookup path reads 4 KiB ahead: on a CPU that
// converts text at about a unit per nanosecond, 1 KiB ahead came too late
// for memory (Japanese text at 64 MiB 17 % slower); slower CPUs neither
// gain nor lose.
constexpr size_t kStreamUnits = size_t{1} << 19;
constexpr size_t kCopyAhead = 512;     // bytes, on the ASCII path
constexpr size_t kLookupAhead = 4096;  // bytes, on the lookup path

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

// The table entries of the eight units at p (little-endian, none above
// U+FFFF) in the eight 16-bit lanes, in order. Each entry goes from the
// table into its lane in one instruction (a load and an insert), in two
// independent chains of four; the units are read two at a time.
VOK_AVX2 inline __m128i block_entries(const unsigned char *p) {
  const uint16_t *t = ucs2_to_pckwchar_flat;
  uint64_t x0, x1, x2, x3;
  std::memcpy(&x0, p, sizeof x0);
  std::memcpy(&x1, p + 8, sizeof x1);
  std::memcpy(&x2, p + 16, sizeof x2);
  std::memcpy(&x3, p + 24, sizeof x3);
  const __m128i z = _mm_setzero_si128();
  __m128i a = _mm_insert_epi16(z, t[static_cast<uint32_t>(x0)], 0);
  __m128i b = _mm_insert_epi16(z, t[static_cast<uint32_t>(x2)], 0);
  a = _mm_insert_epi16(a, t[x0 >> 32], 1);
  b = _mm_insert_epi16(b, t[x2 >> 32], 1);
  a = _mm_insert_epi16(a, t[static_cast<uint32_t>(x1)], 2);
  b = _mm_insert_epi16(b, t[static_cast<uint32_t>(x3)], 2);
  a = _mm_insert_epi16(a, t[x1 >> 32], 3);
  b = _mm_insert_epi16(b, t[x3 >> 32], 3);
  return _mm_unpacklo_epi64(a, b);
}

// Writes the eight output units of a block, plainly or, with kStream, past
// the cache (q is then 32-byte aligned).
template <bool kStream>
VOK_AVX2 inline void store_block(unsigned char *q, __m128i e) {
  const __m256i units = _mm256_cvtepu16_epi32(e);
  auto *qv = reinterpret_cast<__m256i *>(q);
  if (kStream) {
    _mm256_stream_si256(qv, units);
  } else {
    _mm256_storeu_si256(qv, units);
  }
}

// Every pckwchar is below 0x4000 and only U+0000 gives 0, so bit 15 of a
// lane (of the lane less one with kNul) marks the entries that need more
// than a store: the table's markers, and with kNul a U+0000.
template <bool kNul>
VOK_AVX2 inline bool has_special(__m128i e, __m128i bit15) {
  const __m128i s = kNul ? _mm_add_epi16(e, _mm_set1_epi16(-1)) : e;
  return !_mm_testz_si128(s, bit15);
}

// The blocks of units [i, end) of a chunk (none above U+FFFF), from one
// with a special entry, whose entries are e. With `substitute` (no policy
// for characters without PCK code) those characters become '?' and are
// counted in `questions`, in the vector; a block that holds an illegal
// value, a character without PCK code under a policy, or with kNul the
// U+0000 that ends a string goes unit by unit. Returns where the run
// stops, or end. Inlined: as a call it cost the JIS X 0212 stream (every
// block substituted) a quarter of its speed.
template <bool kNul, bool kStream>
__attribute__((always_inline)) VOK_AVX2 inline size_t special_blocks(
    const unsigned char *in, unsigned char *out, size_t i, size_t end,
    const Flags &flags, uint64_t &questions, __m128i e) {
  const bool substitute = !flags.non_identical_policy;
  const __m128i bit15 = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i bit14 = _mm_set1_epi16(0x4000);
  const __m128i zero = _mm_setzero_si128();
  __m128i marks = zero;  // per lane, the '?' put there (at most four)
  size_t stop = end;
  for (;;) {
    bool written = true;
    if (has_special<kNul>(e, bit15)) {
      // Clearing bit 15 turns the no-PCK marker into '?' and leaves bit 14
      // of the illegal marker, which no pckwchar has.
      const __m128i cleared = _mm_andnot_si128(bit15, e);
      const __m128i nul = _mm_cmpeq_epi16(e, zero);
      if (substitute && _mm_testz_si128(cleared, bit14) &&
          (!kNul || _mm_testz_si128(nul, nul))) {
        marks = _mm_add_epi16(marks, _mm_srli_epi16(e, 15));
        e = cleared;
      } else {
        written = false;
      }
    }
    if (written) {
      store_block<kStream>(out + i * kUnit, e);
    } else {
      const size_t at =
          exact_units<true>(in, out, i, i + kBlock, flags, questions);
      if (at != i + kBlock) {
        stop = at;
        break;
      }
    }
    i += kBlock;
    if (i == end) break;
    e = block_entries(in + i * kUnit);
  }
  const __m128i sums = _mm_sad_epu8(marks, zero);
  questions += static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<uint64_t>(_mm_extract_epi64(sums, 1));
  return stop;
}

// Units [i, units) of a run, fewer than a chunk: in blocks of eight
// looked up without a branch per unit, each settled unit by unit where it
// needs to be, then the last units one by one. Returns where the run stops,
// or units.
template <bool kNul>
inline size_t tail_units(const unsigned char *in, unsigned char *out, size_t i,
                         size_t units, const Flags &flags,
                         uint64_t &questions) {
  const bool substitute = !flags.non_identical_policy;
  for (; units - i >= kBlock; i += kBlock) {
    if (!lookup_block<true, kNul>(in + i * kUnit, out + i * kUnit, substitute,
                                  questions)) {
      const size_t stop =
          exact_units<true>(in, out, i, i + kBlock, flags, questions);
      if (stop != i + kBlock) return stop;
    }
  }
  return exact_units<true>(in, out, i, units, flags, questions);
}

// A vector kernel's entry, over the runs of `Runs` (a static template
// run<kNul, kStream> over [0, units) of `in`, of which `readable` units are
// input, and kAlign, the alignment of streaming stores). Big-endian input
// and possible notations go the portable way. A long run whose output is
// unit-aligned: the units up to the first kAlign-byte boundary of the
// output plainly, the rest with streaming stores.
template <class Runs>
size_t vector_kernel(const unsigned char *in, unsigned char *out, size_t units,
                     const Flags &flags, uint64_t &questions) {
  if (!flags.little_endian || flags.restore_hex) {
    return scalar_kernel(in, out, units, flags, questions);
  }
  const bool nul = flags.stop_at_nul;
  const size_t readable = flags.input_units;
  const uintptr_t at = reinterpret_cast<uintptr_t>(out);
  if (units < kStreamUnits || (at & (kUnit - 1)) != 0) {
    return nul ? Runs::template run<true, false>(in, out, units, readable,
                                                 flags, questions)
               : Runs::template run<false, false>(in, out, units, readable,
                                                  flags, questions);
  }
  const size_t head = ((0 - at) & (Runs::kAlign - 1)) / kUnit;
  const size_t done = nul ? Runs::template run<true, false>(
                                in, out, head, readable, flags, questions)
                          : Runs::template run<false, false>(
                                in, out, head, readable, flags, questions);
  if (done < head) return done;
  in += head * kUnit;
  out += head * kUnit;
  const size_t rest =
      nul ? Runs::template run<true, true>(in, out, units - head,
                                           readable - head, flags, questions)
          : Runs::template run<false, true>(in, out, units - head,
                                            readable - head, flags, questions);
  // The streamed bytes are ordered before whatever the caller does next.
  _mm_sfence();
  return head + rest;
}

}  // namespace vok::kernels::x86

#endif  // VOK_HAVE_X86_KERNELS
#endif  // VOK_PCK_TARGET_AVX2_BLOCKS_H
