/* Whether the family's x86 kernels may use AVX2, and AVX-512 (F and BW, the
 * parts the kernels use). The C library has already probed the
 * CPU and the operating system's support; asking it keeps this module free
 * of a probe of its own, which would need a constructor and state. Written
 * in C because the C library's header is C. Only x86-64 builds with vector
 * kernels have anything to ask. */
#if defined(__x86_64__) && !defined(VOK_SCALAR_ONLY)
#include <sys/platform/x86.h>

__attribute__((visibility("hidden"))) int vok_cpu_has_avx2(void) {
  return CPU_FEATURE_ACTIVE(AVX2);
}

__attribute__((visibility("hidden"))) int vok_cpu_has_avx512(void) {
  return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) &&
         CPU_FEATURE_ACTIVE(AVX2);
}

/* CPU_FEATURE_ACTIVE's test with an unsigned shift: the header's shifts a
 * signed 1, which is undefined for the last bit of a register (where
 * AVX512VL is). The same lookup in the C library's table otherwise. */
static int active(unsigned index) {
  const unsigned bits = 8 * sizeof(unsigned);
  const struct cpuid_feature *f =
      __x86_get_cpuid_feature_leaf(index / (bits * 4));
  const unsigned reg = index & (bits * 4 - 1);
  return (f->active_array[reg / bits] & (1u << (reg & (bits - 1)))) != 0;
}

/* AVX-512 with the 256-bit forms of VL, the byte permutes of VBMI and the
 * byte and word compression of VBMI2, which the kernels of the locales' byte
 * forms and the UTF-8 reader's AVX-512 kernel use. */
__attribute__((visibility("hidden"))) int vok_cpu_has_avx512_vbmi2(void) {
  return vok_cpu_has_avx512() && active(x86_cpu_AVX512VL) &&
         active(x86_cpu_AVX512_VBMI) && active(x86_cpu_AVX512_VBMI2);
}
#endif
