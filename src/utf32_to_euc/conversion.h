// The test seam of the UTF-32 to EUC wide-character module (common/path.h):
// the conversion behind its _icv_iconv with the way through runs of
// ordinary characters as an argument. It has the portable kernel only, so
// no vector kernel is ever available and kBest is the portable kernel.
#ifndef VOK_UTF32_TO_EUC_CONVERSION_H
#define VOK_UTF32_TO_EUC_CONVERSION_H

#include "common/path.h"

namespace vok::utf32_to_euc {

Convert convert;
PathAvailable path_available;

}  // namespace vok::utf32_to_euc

#endif  // VOK_UTF32_TO_EUC_CONVERSION_H
