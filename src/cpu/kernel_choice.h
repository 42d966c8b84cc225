// The choice among a module's kernels of the cursor-moving kind
// (common/run_kernel.h) on each path of its seam: the portable kernel and,
// where the module has them, an AVX2 and an AVX-512 kernel (the latter
// needing VBMI2 and VL), each taken only where the C library reports the
// CPU has what it needs. The choice is made on every call, so nothing is
// set up at load time.
#ifndef VOK_CPU_KERNEL_CHOICE_H
#define VOK_CPU_KERNEL_CHOICE_H

#include "common/path.h"
#include "common/run_kernel.h"
#include "cpu/cpu_features.h"

// A module's x86 kernels in its Kernels, or none in a build without them.
#if VOK_HAVE_X86_KERNELS
#define VOK_X86_KERNELS(avx2, avx512) avx2, avx512
#else
#define VOK_X86_KERNELS(avx2, avx512) nullptr, nullptr
#endif

namespace vok {

struct Kernels {
  RunKernel portable;
  RunKernel avx2;    // null: none
  RunKernel avx512;  // null: none
  // Whether the AVX-512 kernel is the best where the CPU has it (else the
  // AVX2 kernel is, as measured).
  bool avx512_best;
};

inline RunKernel choose_kernel(Path path, const Kernels &k) {
  const auto avx2 = [&]() -> RunKernel {
#if VOK_HAVE_X86_KERNELS
    if (k.avx2 != nullptr && vok_cpu_has_avx2() != 0) return k.avx2;
#endif
    return nullptr;
  };
  const auto avx512 = [&]() -> RunKernel {
#if VOK_HAVE_X86_KERNELS
    if (k.avx512 != nullptr && vok_cpu_has_avx512_vbmi2() != 0) {
      return k.avx512;
    }
#endif
    return nullptr;
  };
  switch (path) {
    case Path::kCharacters:
      return nullptr;
    case Path::kScalar:
      return k.portable;
    case Path::kAvx2:
      return avx2();
    case Path::kAvx512:
      return avx512();
    case Path::kBest:
      if (RunKernel best = k.avx512_best ? avx512() : nullptr) return best;
      if (RunKernel best = avx2()) return best;
      if (RunKernel best = avx512()) return best;
      return k.portable;
  }
  return nullptr;
}

inline bool kernel_available(Path path, const Kernels &k) {
  return path == Path::kCharacters || choose_kernel(path, k) != nullptr;
}

}  // namespace vok

#endif  // VOK_CPU_KERNEL_CHOICE_H
