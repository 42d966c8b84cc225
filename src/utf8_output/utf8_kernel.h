// The kernel interface of the wide-character to UTF-8 loop
// (wchar_to_utf8.h), the mirror of the UTF-32 input room's
// (utf32_input/utf32_kernel.h): a kernel converts the run of ordinary units
// at the cursors (legal, with a character that is neither U+FFFD nor a
// surrogate, not a possible notation start under a restore bit, not a NUL
// that ends a string, with room for the character) with the same results as
// the unit-by-unit path, moves the cursors over them and stops before the
// first unit that needs that path. A source chooses its kernel for a path
// (Source::kernel); the choice is the module's test seam (common/path.h).
#ifndef VOK_UTF8_OUTPUT_UTF8_KERNEL_H
#define VOK_UTF8_OUTPUT_UTF8_KERNEL_H

#include <cstddef>

#include "common/path.h"
#include "common/run_kernel.h"
#include "vok_iconv.h"

namespace vok::wchar_to_utf8 {

inline constexpr size_t kUnit = VOK_UNIT_BYTES;

using Flags = RunFlags;
// Converts the run at the cursors and moves them over it (the output is
// UTF-8 of one to three bytes per unit).
using Kernel = RunKernel;

}  // namespace vok::wchar_to_utf8

#endif  // VOK_UTF8_OUTPUT_UTF8_KERNEL_H
