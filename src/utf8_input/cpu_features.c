/* Whether the UTF-8 fast path may use its AVX2 kernel, and its AVX-512
 * kernel, which besides AVX-512F, BW and VL takes VBMI and VBMI2 (byte
 * permutes and byte compresses). Asked of the C library, as the other
 * kernels' probes are, so that no probe of its own needs a constructor or
 * state. The room has its own probe, so that a module of it needs no other
 * room's. */
#if defined(__x86_64__) && !defined(VOK_SCALAR_ONLY)
#include <sys/platform/x86.h>

/* CPU_FEATURE_ACTIVE without its (1 << bit) on a signed int, which is
 * undefined for bit 31, where AVX512VL is. */
static int active(unsigned index) {
  const struct cpuid_feature *leaf = __x86_get_cpuid_feature_leaf(index / 128);
  const unsigned reg = (index & 127) / 32;
  return (leaf->active_array[reg] >> (index & 31)) & 1u;
}

__attribute__((visibility("hidden"))) int vok_cpu_has_avx2_for_utf8(void) {
  return active(x86_cpu_AVX2);
}

__attribute__((visibility("hidden"))) int vok_cpu_has_avx512_vbmi2(void) {
  return active(x86_cpu_AVX512F) && active(x86_cpu_AVX512BW) &&
         active(x86_cpu_AVX512VL) && active(x86_cpu_AVX512_VBMI) &&
         active(x86_cpu_AVX512_VBMI2) && active(x86_cpu_AVX2);
}
#endif
