// The test seam of the UTF-8 to EUC wide-character module (common/path.h):
// the conversion behind its _icv_iconv with the way through runs of
// ordinary characters as an argument: the portable kernel and, on x86-64,
// the AVX2 and AVX-512 kernels of the UTF-8 input room where the CPU has
// them.
#ifndef VOK_UTF8_TO_EUC_CONVERSION_H
#define VOK_UTF8_TO_EUC_CONVERSION_H

#include "common/path.h"

namespace vok::utf8_to_euc {

Convert convert;
PathAvailable path_available;

}  // namespace vok::utf8_to_euc

#endif  // VOK_UTF8_TO_EUC_CONVERSION_H
