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

/* AVX-512 with the byte and word compression of VBMI2 and the 256-bit forms
 * of VL, which the kernels of PCK bytes use. */
__attribute__((visibility("hidden"))) int vok_cpu_has_avx512_vbmi2(void) {
  return vok_cpu_has_avx512() && CPU_FEATURE_ACTIVE(AVX512VL) &&
         CPU_FEATURE_ACTIVE(AVX512_VBMI2);
}
#endif
