// Which ways through runs of ordinary characters the modules that read
// UTF-8 can take on this build and CPU.
#include "utf8_input/conversion.h"
#include "utf8_input/targets.h"  // VOK_HAVE_X86_KERNELS

#if VOK_HAVE_X86_KERNELS
extern "C" int vok_cpu_has_avx2(void);
extern "C" int vok_cpu_has_avx512_vbmi2(void);
#endif

namespace vok {

bool utf8_path_available(Path path) {
  switch (path) {
    case Path::kCharacters:
    case Path::kScalar:
    case Path::kBest:
      return true;
    case Path::kAvx2:
#if VOK_HAVE_X86_KERNELS
      return vok_cpu_has_avx2() != 0;
#else
      return false;
#endif
    case Path::kAvx512:
#if VOK_HAVE_X86_KERNELS
      return vok_cpu_has_avx512_vbmi2() != 0;
#else
      return false;
#endif
  }
  return false;
}

}  // namespace vok
