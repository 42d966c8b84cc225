// The conversion behind _icv_iconv of the UTF-32 to EUC wide-character
// module, with the way it takes through runs of ordinary characters as an
// argument, for tests that compare the ways.
#ifndef VOK_UTF32_TO_EUC_CONVERSION_H
#define VOK_UTF32_TO_EUC_CONVERSION_H

#include <cstddef>

#include "internal.h"

namespace vok {

// Whether this module can take `path`: it has the portable kernel only, so
// no vector kernel is ever available and kBest is the portable kernel.
bool euc_path_available(Path path);

size_t euc_convert(icv_state *cd, char **inbuf, size_t *inbytesleft,
                   char **outbuf, size_t *outbytesleft, Path path);

}  // namespace vok

#endif  // VOK_UTF32_TO_EUC_CONVERSION_H
