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

#include "internal.h"

namespace vok {

struct RunFlags {
  bool restore_hex;  // 'I' and 'N' may begin a notation
  bool stop_at_nul;  // string mode without CONV_IGNORE_NULL
};

using RunKernel = void (*)(unsigned char *&in, size_t &inleft,
                           unsigned char *&out, size_t &outleft,
                           const RunFlags &flags);

// A kernel compiled twice, with the tests of a NUL that ends a string and
// of a notation start (With) and without them (Without), as the RunKernel
// that takes the second for the calls that need neither.
template <RunKernel With, RunKernel Without>
void with_specials_if_asked(unsigned char *&in, size_t &inleft,
                            unsigned char *&out, size_t &outleft,
                            const RunFlags &flags) {
  if (flags.restore_hex || flags.stop_at_nul) {
    With(in, inleft, out, outleft, flags);
  } else {
    Without(in, inleft, out, outleft, flags);
  }
}

// What a loop's step did with the character or unit at the cursors.
enum class Stepped { kDone, kEndOfString, kFailed };

// The body of _icv_iconv of such a loop: the end-of-input call resets the
// descriptor; any other call runs the kernel `kernel_for(inleft)` chooses
// (null: none) and then `step(c, stop_at_nul)`, one character or unit at
// the working cursors of c, until the input is used up, the step ends the
// string (a NUL in string mode, which stays unconsumed) or fails (errno
// set by the step). The caller's cursors are stored after every character
// or run, so after a failure they stand at the start of the one that
// failed. The result is the running count, or -1.
template <class KernelFor, class Step>
size_t run_loop(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                size_t *outbytesleft, KernelFor &&kernel_for, Step &&step) {
  if (end_of_input(cd, inbuf)) return 0;
  LoopCall c(inbuf, inbytesleft, outbuf, outbytesleft);
  const bool stop_at_nul = stops_at_nul(cd);
  const RunFlags flags{(cd->behavior & CONV_RESTORE_HEX_MASK) != 0,
                       stop_at_nul};
  const RunKernel kernel = kernel_for(c.inleft);
  while (c.inleft > 0) {
    if (kernel != nullptr) {
      kernel(c.in, c.inleft, c.out, c.outleft, flags);
      c.commit();
      if (c.inleft == 0) break;
    }
    const Stepped s = step(c, stop_at_nul);
    if (s == Stepped::kFailed) return static_cast<size_t>(-1);
    if (s == Stepped::kEndOfString) break;
    c.commit();
  }
  return cd->irreversible_count;
}

}  // namespace vok

#endif  // VOK_COMMON_RUN_KERNEL_H
