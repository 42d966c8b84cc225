// The conversion behind _icv_iconv of the wchar_t-eucJP to eucJP module.
#ifndef VOK_EUC_WCHAR_TO_BYTES_CONVERSION_H
#define VOK_EUC_WCHAR_TO_BYTES_CONVERSION_H

#include <cstddef>

#include "vok_iconv.h"

namespace vok {

// With fast false every unit takes the unit-by-unit path through
// __read_eucwchar; the results must be the same.
size_t euc_wchar_to_bytes(icv_state *cd, char **inbuf, size_t *inbytesleft,
                          char **outbuf, size_t *outbytesleft, bool fast);

}  // namespace vok

#endif  // VOK_EUC_WCHAR_TO_BYTES_CONVERSION_H
