// The choice of the fast-path kernel of the modules that read UTF-8, for a
// target's Map: the portable kernel, and the AVX2 and AVX-512 kernels where
// this build and CPU have them. The best kernel is chosen on every call from
// what the C library reports about the CPU, so nothing is set up at load time.
#ifndef VOK_UTF8_INPUT_KERNELS_H
#define VOK_UTF8_INPUT_KERNELS_H

#include "internal.h"
#include "utf8_input/kernel_avx2.h"
#include "utf8_input/kernel_avx512.h"
#include "utf8_input/targets.h"
#include "utf8_input/utf8_kernel.h"

namespace vok::utf8_input {

// The kernel for `path`, or null for the character-by-character path (and
// for a vector kernel this build or CPU lacks).
template <class Map>
Kernel kernel_for(Path path) {
  switch (path) {
    case Path::kCharacters:
      return nullptr;
    case Path::kScalar:
      return portable_kernel<Map>;
    case Path::kBest:
      // The AVX2 kernel's eight-byte windows were slower than the portable
      // kernel on Japanese text (measured), so only the AVX-512 one is
      // preferred to it.
#if VOK_HAVE_X86_KERNELS
      if (vok_cpu_has_avx512_vbmi2() != 0) return avx512::kernel<Map>;
#endif
      return portable_kernel<Map>;
    case Path::kAvx2:
#if VOK_HAVE_X86_KERNELS
      if (vok_cpu_has_avx2() != 0) return avx2::kernel<Map>;
#endif
      return nullptr;
    case Path::kAvx512:
#if VOK_HAVE_X86_KERNELS
      if (vok_cpu_has_avx512_vbmi2() != 0) return avx512::kernel<Map>;
#endif
      return nullptr;
  }
  return nullptr;
}

// Whether this build can take `path` on this CPU: the ways kernel_for gives
// a kernel for, and the character-by-character one.
template <class Map>
bool path_available(Path path) {
  return path == Path::kCharacters || kernel_for<Map>(path) != nullptr;
}

}  // namespace vok::utf8_input

#endif  // VOK_UTF8_INPUT_KERNELS_H
