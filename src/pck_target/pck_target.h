// The PCK wide characters as the output target of a conversion loop from
// Unicode: the mapping of an euc16 code (pck_map.h), and the fast-path
// kernels over the flat BMP -> pckwchar table with the choice among them
// (kernels.h). The loop of the UTF-32 input room (utf32_input/utf32_loop.h)
// takes it as its Target; another input room uses the same mapping and
// flat table.
#ifndef VOK_PCK_TARGET_PCK_TARGET_H
#define VOK_PCK_TARGET_PCK_TARGET_H

#include <cstddef>
#include <cstdint>

#include "common/path.h"
#include "cpu/cpu_features.h"
#include "pck_target/kernels.h"
#include "pck_target/pck_map.h"

namespace vok {

struct PckTarget {
  static constexpr uint32_t kNoCode = kNoPckCode;

  static uint32_t from_euc16(uint16_t e) { return euc16_to_pckwchar(e); }

  // The kernel for `units` units on `path`, or null for none. The best
  // kernel is chosen on every call from what the C library reports about
  // the CPU, so nothing needs setting up at load time; runs too short for a
  // vector chunk take the portable kernel without asking.
  static kernels::Kernel kernel(Path path, [[maybe_unused]] size_t units) {
    switch (path) {
      case Path::kCharacters:
        return nullptr;
      case Path::kScalar:
        return kernels::scalar_kernel;
      case Path::kAvx2:
#if VOK_HAVE_X86_KERNELS
        if (vok_cpu_has_avx2() != 0) return kernels::avx2_kernel;
#endif
        return nullptr;
      case Path::kAvx512:
#if VOK_HAVE_X86_KERNELS
        if (vok_cpu_has_avx512() != 0) return kernels::avx512_kernel;
#endif
        return nullptr;
      case Path::kBest:
#if VOK_HAVE_X86_KERNELS
        if (units < kernels::kChunk) return kernels::scalar_kernel;
        if (vok_cpu_has_avx512() != 0) return kernels::avx512_kernel;
        if (vok_cpu_has_avx2() != 0) return kernels::avx2_kernel;
#endif
        return kernels::scalar_kernel;
    }
    return nullptr;
  }

  // Whether this build can take `path` on this CPU: the ways kernel() can
  // give a kernel for, and the character-by-character one.
  static bool path_available(Path path) {
    return path == Path::kCharacters ||
           kernel(path, kernels::kChunk) != nullptr;
  }
};

}  // namespace vok

#endif  // VOK_PCK_TARGET_PCK_TARGET_H
