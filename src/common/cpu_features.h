// Whether this build has the x86 vector kernels, and the CPU probes the
// kernel choices ask on every call (cpu_features.c).
#ifndef VOK_COMMON_CPU_FEATURES_H
#define VOK_COMMON_CPU_FEATURES_H

// The x86 vector kernels (AVX2, AVX-512) exist on x86-64 unless the build
// leaves them out.
#if defined(__x86_64__) && !defined(VOK_SCALAR_ONLY)
#define VOK_HAVE_X86_KERNELS 1
#else
#define VOK_HAVE_X86_KERNELS 0
#endif

#if VOK_HAVE_X86_KERNELS
extern "C" {
int vok_cpu_has_avx2(void);          // AVX2
int vok_cpu_has_avx512(void);        // AVX-512 F and BW, AVX2
int vok_cpu_has_avx512_vbmi2(void);  // the above, VL, VBMI and VBMI2
}
#endif

#endif  // VOK_COMMON_CPU_FEATURES_H
