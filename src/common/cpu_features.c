/* Which x86 vector instructions the kernels of the family may use: AVX2,
 * AVX-512 F and BW (the UTF-32 kernels' AVX-512 parts), and those with VL,
 * VBMI and VBMI2 (the byte permutes and byte compresses of the UTF-8
 * reader's AVX-512 kernel). The C library has already probed the CPU and the
 * operating system's support; asking it keeps every module free of a probe
 * of its own, which would need a constructor and state. Written in C because
 * the C library's header is C. Only x86-64 builds with vector kernels have
 * anything to ask (common/cpu_features.h). */
#if defined(__x86_64__) && !defined(VOK_SCALAR_ONLY)
#include <sys/platform/x86.h>

/* CPU_FEATURE_ACTIVE without its (1 << bit) on a signed int, which is
 * undefined for bit 31, where AVX512VL is. */
static int active(unsigned index) {
  const struct cpuid_feature *leaf = __x86_get_cpuid_feature_leaf(index / 128);
  const unsigned reg = (index & 127) / 32;
  return (leaf->active_array[reg] >> (index & 31)) & 1u;
}

__attribute__((visibility("hidden"))) int vok_cpu_has_avx2(void) {
  return active(x86_cpu_AVX2);
}

__attribute__((visibility("hidden"))) int vok_cpu_has_avx512(void) {
  return active(x86_cpu_AVX512F) && active(x86_cpu_AVX512BW) &&
         active(x86_cpu_AVX2);
}

__attribute__((visibility("hidden"))) int vok_cpu_has_avx512_vbmi2(void) {
  return vok_cpu_has_avx512() && active(x86_cpu_AVX512VL) &&
         active(x86_cpu_AVX512_VBMI) && active(x86_cpu_AVX512_VBMI2);
}
#endif
