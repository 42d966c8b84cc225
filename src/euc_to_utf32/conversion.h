// The test seam of the wchar_t-eucJP to UTF-32 module (common/path.h): the
// conversion behind its _icv_iconv with the way through runs of ordinary
// units as an argument. With Path::kCharacters every unit takes the
// unit-by-unit path through __read_eucwchar; kBest takes the module's best
// kernel.
#ifndef VOK_EUC_TO_UTF32_CONVERSION_H
#define VOK_EUC_TO_UTF32_CONVERSION_H

#include "common/path.h"

namespace vok::euc_to_utf32 {

Convert convert;
PathAvailable path_available;

}  // namespace vok::euc_to_utf32

#endif  // VOK_EUC_TO_UTF32_CONVERSION_H
