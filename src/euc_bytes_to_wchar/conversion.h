// The conversion behind _icv_iconv of the eucJP to wchar_t-eucJP module.
#ifndef VOK_EUC_BYTES_TO_WCHAR_CONVERSION_H
#define VOK_EUC_BYTES_TO_WCHAR_CONVERSION_H

#include <cstddef>

#include "vok_iconv.h"

namespace vok {

// With fast false every character takes the character-by-character path;
// the results must be the same.
size_t euc_bytes_to_wchar(icv_state *cd, char **inbuf, size_t *inbytesleft,
                          char **outbuf, size_t *outbytesleft, bool fast);

}  // namespace vok

#endif  // VOK_EUC_BYTES_TO_WCHAR_CONVERSION_H
