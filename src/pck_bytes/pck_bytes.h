// PCK bytes as the input of the byte loop (byte_input/byte_loop.h): the
// byte rule (pck_rule.h), the kernels for runs of ordinary characters (the
// portable one of the byte input room, and on x86-64 AVX2 and AVX-512
// kernels that find the characters' boundaries in vector registers) and
// the choice among them on each path.
#ifndef VOK_PCK_BYTES_PCK_BYTES_H
#define VOK_PCK_BYTES_PCK_BYTES_H

#include <cstdint>

#include "byte_input/lead_bytes.h"
#include "common/path.h"
#include "common/run_kernel.h"
#include "cpu/cpu_features.h"
#include "pck_bytes/pck_rule.h"

namespace vok::pck_bytes {

using byte_input::lead_bytes;

#if VOK_HAVE_X86_KERNELS
void avx2_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                 size_t &outleft, const RunFlags &flags);
void avx512_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                   size_t &outleft, const RunFlags &flags);
#endif

inline constexpr RunKernel kPortable = byte_input::fast_run<pck_char, pck_step>;

// The kernel on `path`, or null for none; the best is chosen on every call
// from what the C library reports about the CPU. The best is the AVX2
// kernel also where the CPU has AVX-512: on the Japanese text at 16 Mi
// characters the AVX-512 kernel ran about 7 % slower on the CPU measured
// (its word compressions and masked stores cost more than the windows of
// 64 bytes save).
inline RunKernel kernel_for(Path path) {
  switch (path) {
    case Path::kCharacters:
      return nullptr;
    case Path::kScalar:
      return kPortable;
    case Path::kAvx2:
#if VOK_HAVE_X86_KERNELS
      if (vok_cpu_has_avx2() != 0) return avx2_kernel;
#endif
      return nullptr;
    case Path::kAvx512:
#if VOK_HAVE_X86_KERNELS
      if (vok_cpu_has_avx512_vbmi2() != 0) return avx512_kernel;
#endif
      return nullptr;
    case Path::kBest:
#if VOK_HAVE_X86_KERNELS
      if (vok_cpu_has_avx2() != 0) return avx2_kernel;
#endif
      return kPortable;
  }
  return nullptr;
}

inline bool path_available(Path path) {
  return path == Path::kCharacters || kernel_for(path) != nullptr;
}

}  // namespace vok::pck_bytes

#endif  // VOK_PCK_BYTES_PCK_BYTES_H
