// The conversion behind _icv_iconv of the wchar_t-eucJP to UTF-8 module.
#ifndef VOK_EUC_TO_UTF8_CONVERSION_H
#define VOK_EUC_TO_UTF8_CONVERSION_H

#include <cstddef>

#include "vok_iconv.h"

namespace vok {

// With fast false every unit takes the unit-by-unit path through
// __read_eucwchar; the results must be the same.
size_t euc_to_utf8(icv_state *cd, char **inbuf, size_t *inbytesleft,
                   char **outbuf, size_t *outbytesleft, bool fast);

}  // namespace vok

#endif  // VOK_EUC_TO_UTF8_CONVERSION_H
