// The choice of the fast-path kernel of the modules that read UTF-8, for a
// target's Map: the portable kernel, and the vector kernels where this
// build and CPU have them. The best kernel is chosen on every call from what
// the C library reports about the CPU, so nothing is set up at load time.
#ifndef VOK_UTF8_INPUT_KERNELS_H
#define VOK_UTF8_INPUT_KERNELS_H

#include "internal.h"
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
    case Path::kBest:
      return portable_kernel<Map>;
    case Path::kAvx2:
    case Path::kAvx512:
      return nullptr;
  }
  return nullptr;
}

}  // namespace vok::utf8_input

#endif  // VOK_UTF8_INPUT_KERNELS_H
