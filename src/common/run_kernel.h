// The kernel interface of the loops whose kernels move the cursors
// themselves, because one unit of input makes a varying number of bytes of
// output or the other way round: the wide-character to UTF-8 and to byte
// loops, and the byte to wide-character loop. A kernel converts the run of
// ordinary characters at the cursors with the same results as the
// character-by-character path, moves the cursors over them and stops
// before the first character that needs that path (or whose output does
// not fit). A module chooses its kernel for a path; the choice is its test
// seam (common/path.h). The UTF-32 input room has its own interface
// (utf32_input/utf32_kernel.h), where input and output units match.
#ifndef VOK_COMMON_RUN_KERNEL_H
#define VOK_COMMON_RUN_KERNEL_H

#include <cstddef>

namespace vok {

struct RunFlags {
  bool restore_hex;  // 'I' and 'N' may begin a notation
  bool stop_at_nul;  // string mode without CONV_IGNORE_NULL
};

using RunKernel = void (*)(unsigned char *&in, size_t &inleft,
                           unsigned char *&out, size_t &outleft,
                           const RunFlags &flags);

}  // namespace vok

#endif  // VOK_COMMON_RUN_KERNEL_H
