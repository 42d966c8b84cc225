// The test seam every module of the family offers: its conversion with the
// way through runs of ordinary characters as an argument, and which ways
// this build and CPU offer. _icv_iconv takes Path::kBest; the tests and fuzz
// targets run every other way against the character-by-character one.
// Each module declares its seam in its own header (<module>/conversion.h),
// in its own namespace, with the two types below.
#ifndef VOK_COMMON_PATH_H
#define VOK_COMMON_PATH_H

#include <cstddef>

#include "vok_iconv.h"

namespace vok {

// None (every character by the character-by-character path), one of the
// kernels, or the best kernel this build and CPU offer. Every way must give
// the same results.
enum class Path { kCharacters, kScalar, kAvx2, kAvx512, kBest };

// The kernels one by one, each of which a build and CPU may or may not offer
// (path_available), for the checks that run every one of them.
inline constexpr Path kKernelPaths[] = {Path::kScalar, Path::kAvx2,
                                        Path::kAvx512};

// The seam's two functions, as each module declares them:
//   Convert convert;              _icv_iconv on the given path
//   PathAvailable path_available; whether this build can take a path here
using Convert = size_t(icv_state *cd, char **inbuf, size_t *inbytesleft,
                       char **outbuf, size_t *outbytesleft, Path path);
using PathAvailable = bool(Path path);

// The ways of a module whose only kernel is the portable one: no vector
// kernel, and kBest is the portable kernel.
constexpr bool portable_path_available(Path path) {
  return path == Path::kCharacters || path == Path::kScalar ||
         path == Path::kBest;
}

// The kernel choice of a module whose only kernel is K (of the kernel type
// KernelT of its room): K on kScalar and kBest, none on any other way.
template <class KernelT, KernelT K>
constexpr KernelT portable_kernel(Path path) {
  return path == Path::kScalar || path == Path::kBest ? K : nullptr;
}

}  // namespace vok

// Defines the seam of a module in namespace `ns` and the module's
// _icv_iconv (its conversion on the best path), from `loop`, the room's
// conversion loop instantiated for the module (a function with the
// signature of Convert), and `available`, its PathAvailable.
#define VOK_DEFINE_MODULE(ns, loop, available)                              \
  namespace ns {                                                            \
  bool path_available(::vok::Path path) { return available(path); }         \
  size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft,          \
                 char **outbuf, size_t *outbytesleft, ::vok::Path path) {   \
    return loop(cd, inbuf, inbytesleft, outbuf, outbytesleft, path);        \
  }                                                                         \
  }                                                                         \
  extern "C" size_t _icv_iconv(void *cd, char **inbuf, size_t *inbytesleft, \
                               char **outbuf, size_t *outbytesleft) {       \
    return ns::convert(static_cast<icv_state *>(cd), inbuf, inbytesleft,    \
                       outbuf, outbytesleft, ::vok::Path::kBest);           \
  }

#endif  // VOK_COMMON_PATH_H
