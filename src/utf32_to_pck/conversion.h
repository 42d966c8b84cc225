// The test seam of the UTF-32 to PCK wide-character module (common/path.h):
// the conversion behind its _icv_iconv with the way through runs of
// ordinary characters as an argument: the portable kernel and, on x86-64,
// the AVX2 and AVX-512 kernels where the CPU has them.
#ifndef VOK_UTF32_TO_PCK_CONVERSION_H
#define VOK_UTF32_TO_PCK_CONVERSION_H

#include "common/path.h"

namespace vok::utf32_to_pck {

Convert convert;
PathAvailable path_available;

}  // namespace vok::utf32_to_pck

#endif  // VOK_UTF32_TO_PCK_CONVERSION_H
