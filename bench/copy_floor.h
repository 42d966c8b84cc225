// The copy floor of the benchmark: the fastest plain copy of the same bytes
// the module reads. memcpy's speed depends on how source and destination
// fall and on its own size thresholds, so a plain loop of 32-byte loads and
// stores is timed beside it and the faster of the two is the floor.
#ifndef VOK_BENCH_COPY_FLOOR_H
#define VOK_BENCH_COPY_FLOOR_H

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace floor_copy {

#if defined(__x86_64__)
__attribute__((target("avx"))) inline void copy32_avx(unsigned char *dst,
                                                      const unsigned char *src,
                                                      size_t bytes) {
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
    // Through a register, so that the compiler keeps the loop a loop and
    // does not turn it into a call of memcpy.
    asm("" : "+x"(v));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), v);
  }
  if (i < bytes) std::memcpy(dst + i, src + i, bytes - i);
}
#endif

// 32 bytes at a time in four 8-byte words, for CPUs without wider ones.
inline void copy32_plain(unsigned char *dst, const unsigned char *src,
                         size_t bytes) {
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    unsigned long long w[4];
    std::memcpy(w, src + i, 32);
    asm("" : "+r"(w[0]), "+r"(w[1]), "+r"(w[2]), "+r"(w[3]));
    std::memcpy(dst + i, w, 32);
  }
  if (i < bytes) std::memcpy(dst + i, src + i, bytes - i);
}

// The 32-byte loop with the widest plain loads and stores this CPU has.
inline void copy32(unsigned char *dst, const unsigned char *src, size_t bytes) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx")) {
    copy32_avx(dst, src, bytes);
    return;
  }
#endif
  copy32_plain(dst, src, bytes);
}

}  // namespace floor_copy

#endif  // VOK_BENCH_COPY_FLOOR_H
