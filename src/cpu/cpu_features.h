// What the x86 vector kernels of the family ask about the CPU
// (cpu_features.c), and whether this build has such kernels at all: on
// x86-64 unless the build leaves them out.
#ifndef VOK_CPU_CPU_FEATURES_H
#define VOK_CPU_CPU_FEATURES_H

#if defined(__x86_64__) && !defined(VOK_SCALAR_ONLY)
#define VOK_HAVE_X86_KERNELS 1
#else
#define VOK_HAVE_X86_KERNELS 0
#endif

#if VOK_HAVE_X86_KERNELS
extern "C" int vok_cpu_has_avx2(void);
extern "C" int vok_cpu_has_avx512(void);
extern "C" int vok_cpu_has_avx512_vbmi2(void);  // and VL, VBMI, VBMI2
#endif

#endif  // VOK_CPU_CPU_FEATURES_H
