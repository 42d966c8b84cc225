// PCK bytes as the input of the byte loop (byte_input/byte_loop.h): the
// byte rule (pck_rule.h), the kernels for runs of ordinary characters (the
// portable one of the byte input room, and on x86-64 the room's AVX2 and
// AVX-512 window kernels with PCK's classes and arithmetic) and
// the choice among them on each path.
#ifndef VOK_PCK_BYTES_PCK_BYTES_H
#define VOK_PCK_BYTES_PCK_BYTES_H

#include <cstdint>

#include "byte_input/lead_bytes.h"
#include "common/path.h"
#include "common/run_kernel.h"
#include "cpu/cpu_features.h"
#include "cpu/kernel_choice.h"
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

// The best is the AVX-512 kernel where the CPU has it: on the Japanese text
// it ran 1.7 to 1.9 times as fast as the AVX2 one on the CPU measured, in
// the cache and out of it.
inline constexpr Kernels kKernels = {
    kPortable, VOK_X86_KERNELS(avx2_kernel, avx512_kernel), true};

inline RunKernel kernel_for(Path path) { return choose_kernel(path, kKernels); }

inline bool path_available(Path path) {
  return kernel_available(path, kKernels);
}

}  // namespace vok::pck_bytes

#endif  // VOK_PCK_BYTES_PCK_BYTES_H
