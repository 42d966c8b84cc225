// The test seam of the wchar_t-PCK to PCK module (common/path.h): the
// conversion behind its _icv_iconv with the way through runs of ordinary
// characters as an argument. With Path::kCharacters every character takes
// the character-by-character path; the results must be the same.
#ifndef VOK_PCK_WCHAR_TO_BYTES_CONVERSION_H
#define VOK_PCK_WCHAR_TO_BYTES_CONVERSION_H

#include "common/path.h"

namespace vok::pck_wchar_to_bytes {

Convert convert;
PathAvailable path_available;

}  // namespace vok::pck_wchar_to_bytes

#endif  // VOK_PCK_WCHAR_TO_BYTES_CONVERSION_H
