// The conversion loop of the modules that read the wide characters of a
// Japanese locale, whatever they write (UTF-8, the locale's bytes). A module
// instantiates it with a type Source with
//   Source::read                   the shared reader that turns a unit into
//                                  a 16-bit code (__read_pckwchar,
//                                  __read_eucwchar);
//   Source::put(code, out, left, cd)
//                                  writes the output of a code the reader
//                                  accepted: 1 when written, 0 when the code
//                                  has no form in the output (nothing
//                                  written), -1 with errno set (E2BIG);
//   Source::put_replacement(out, left, cd)
//                                  writes the replacement of a code without
//                                  form and counts it once written; false
//                                  with errno set;
//   Source::kernel(p, n)           the kernel (common/run_kernel.h) for runs
//                                  of ordinary units on the path p, with n
//                                  units of input, or null for the
//                                  unit-by-unit path;
//   Source::kScratchSize           (optional) the most that the policies
//                                  write for one unit in this output, when
//                                  it is more than kScratchSize;
// so each module's loop is compiled with its own reader and output inlined.
//
// Every unit goes through the reader, so illegal units, an incomplete tail
// and hex notation behave as the reader and the policy layer define. A
// code's output goes straight into the caller's buffer, whole or not at
// all; a legal code without a form in the output becomes the replacement
// or goes to the non-identical policy with the unit's four bytes.
#ifndef VOK_WCHAR_WIDE_LOOP_H
#define VOK_WCHAR_WIDE_LOOP_H

#include "common/path.h"
#include "common/run_kernel.h"
#include "internal.h"

namespace vok::wide_input {

// Most that the policies write for one unit: a hex notation of each of its
// bytes, in an output whose notation characters are one byte each (an
// illegal unit, or a code without form under the hex policy).
inline constexpr size_t kScratchSize = VOK_UNIT_BYTES * VOK_NOTATION_UNITS;

// The most the policies write for one unit in Source's output.
template <class Source>
constexpr size_t scratch_size() {
  if constexpr (requires { Source::kScratchSize; }) {
    static_assert(Source::kScratchSize >= kScratchSize);
    return Source::kScratchSize;
  } else {
    return kScratchSize;
  }
}

// The signature of the shared wide-character readers.
using Reader = ssize_t (*)(uint16_t *code, unsigned char **inbuf,
                           size_t *inbytesleft, unsigned char **outbuf,
                           size_t *outbytesleft, icv_state *cd);

// The body of _icv_iconv, taking `path` through runs of ordinary units
// (with Path::kCharacters every unit takes the reader path, which the tests
// compare against). The kernel, when the path has one, runs before each
// unit that goes through the reader. The caller's cursors are stored after
// every unit or run, so after a failure they stand at the start of the unit
// that failed.
template <class Source>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, Path path) {
  auto kernel_for = [path](size_t inleft) {
    return Source::kernel(path, inleft / VOK_UNIT_BYTES);
  };
  constexpr size_t kScratch = scratch_size<Source>();
  auto step = [cd](LoopCall &c, bool stop_at_nul) {
    uint16_t code = 0;
    const ssize_t r = with_room<kScratch>(
        c.out, c.outleft, [&](unsigned char **o, size_t *ol) {
          return Source::read(&code, &c.in, &c.inleft, o, ol, cd);
        });
    if (r == -1) return Stepped::kFailed;
    if (r != static_cast<ssize_t>(VOK_UNIT_BYTES)) return Stepped::kDone;
    // In string mode a NUL character ends the string and stays unconsumed.
    if (code == 0 && stop_at_nul) return Stepped::kEndOfString;
    const int put = Source::put(code, c.out, c.outleft, cd);
    if (put == -1) return Stepped::kFailed;
    if (put == 1) return Stepped::kDone;
    if ((cd->behavior & CONV_NON_IDENTICAL_MASK) == 0) {
      return Source::put_replacement(c.out, c.outleft, cd) ? Stepped::kDone
                                                           : Stepped::kFailed;
    }
    // A legal code without a form in the output: the policy reports the
    // unit's four bytes, which lie just before the input pointer.
    return with_room<kScratch>(c.out, c.outleft,
                               [&](unsigned char **o, size_t *ol) {
                                 return __icv_non_identical(
                                     &c.in, o, ol, cd,
                                     static_cast<int>(VOK_UNIT_BYTES));
                               }) == -1
               ? Stepped::kFailed
               : Stepped::kDone;
  };
  return run_loop(cd, inbuf, inbytesleft, outbuf, outbytesleft, kernel_for,
                  step);
}

}  // namespace vok::wide_input

#endif  // VOK_WCHAR_WIDE_LOOP_H
