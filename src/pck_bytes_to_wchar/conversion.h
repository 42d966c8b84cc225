// The test seam of the PCK to wchar_t-PCK module (common/path.h): the
// conversion behind its _icv_iconv with the way through runs of ordinary
// characters as an argument. With Path::kCharacters every character takes
// the character-by-character path; the results must be the same.
#ifndef VOK_PCK_BYTES_TO_WCHAR_CONVERSION_H
#define VOK_PCK_BYTES_TO_WCHAR_CONVERSION_H

#include "common/path.h"

namespace vok::pck_bytes_to_wchar {

Convert convert;
PathAvailable path_available;

}  // namespace vok::pck_bytes_to_wchar

#endif  // VOK_PCK_BYTES_TO_WCHAR_CONVERSION_H
