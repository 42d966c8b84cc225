/* Whether the UTF-8 fast path may use its AVX-512 kernel, which besides
 * AVX-512F, BW and VL takes VBMI and VBMI2 (byte permutes and byte
 * compresses). Asked of the C library, as the other kernels' probes are, so
 * that no probe of its own needs a constructor or state. */
#if defined(__x86_64__) && !defined(VOK_SCALAR_ONLY)
#include <sys/platform/x86.h>

__attribute__((visibility("hidden"))) int vok_cpu_has_avx512_vbmi2(void) {
  return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) &&
         CPU_FEATURE_ACTIVE(AVX512VL) && CPU_FEATURE_ACTIVE(AVX512_VBMI) &&
         CPU_FEATURE_ACTIVE(AVX512_VBMI2) && CPU_FEATURE_ACTIVE(AVX2);
}
#endif
