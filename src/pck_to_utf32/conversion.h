// The test seam of the wchar_t-PCK to UTF-32 module (common/path.h): the
// conversion behind its _icv_iconv with the way through runs of ordinary
// units as an argument. With Path::kCharacters every unit takes the
// unit-by-unit path through __read_pckwchar; kBest takes the module's best
// kernel.
#ifndef VOK_PCK_TO_UTF32_CONVERSION_H
#define VOK_PCK_TO_UTF32_CONVERSION_H

#include "common/path.h"

namespace vok::pck_to_utf32 {

Convert convert;
PathAvailable path_available;

}  // namespace vok::pck_to_utf32

#endif  // VOK_PCK_TO_UTF32_CONVERSION_H
