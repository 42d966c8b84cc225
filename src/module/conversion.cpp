// The conversion loop of the UTF-32 to PCK wide-character module: the loop
// of the modules that read UTF-32 (utf32_input/utf32_loop.h) with PCK wide
// characters as its target, and the choice of the fast-path kernel
// (kernels.h).
#include "internal.h"
#include "module/kernels.h"
#include "module/pck_map.h"
#include "utf32_input/utf32_loop.h"

#if VOK_HAVE_X86_KERNELS
extern "C" int vok_cpu_has_avx2(void);
extern "C" int vok_cpu_has_avx512(void);
#endif

namespace vok {
namespace {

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
};

}  // namespace

bool path_available(Path path) {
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
      return vok_cpu_has_avx512() != 0;
#else
      return false;
#endif
  }
  return false;
}

size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, Path path) {
  return utf32_input::convert<PckTarget>(cd, inbuf, inbytesleft, outbuf,
                                         outbytesleft, path);
}

}  // namespace vok

extern "C" size_t _icv_iconv(void *cd, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::convert(static_cast<icv_state *>(cd), inbuf, inbytesleft, outbuf,
                      outbytesleft, vok::Path::kBest);
}
