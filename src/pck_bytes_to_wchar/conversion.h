// The conversion behind _icv_iconv of the PCK to wchar_t-PCK module.
#ifndef VOK_PCK_BYTES_TO_WCHAR_CONVERSION_H
#define VOK_PCK_BYTES_TO_WCHAR_CONVERSION_H

#include <cstddef>

#include "vok_iconv.h"

namespace vok {

// With fast false every character takes the character-by-character path;
// the results must be the same.
size_t pck_bytes_to_wchar(icv_state *cd, char **inbuf, size_t *inbytesleft,
                          char **outbuf, size_t *outbytesleft, bool fast);

}  // namespace vok

#endif  // VOK_PCK_BYTES_TO_WCHAR_CONVERSION_H
