// UTF-8 to EUC wide characters: the loop of the modules that read UTF-8
// with the EUC target's mapping and flat table.
#include "utf8_input/conversion.h"
#include "utf8_input/kernels.h"
#include "utf8_input/utf8_loop.h"

namespace vok {

size_t utf8_convert(icv_state *cd, char **inbuf, size_t *inbytesleft,
                    char **outbuf, size_t *outbytesleft, Path path) {
  using utf8_input::EucMap;
  return utf8_input::convert<EucMap>(cd, inbuf, inbytesleft, outbuf,
                                     outbytesleft,
                                     utf8_input::kernel_for<EucMap>(path));
}

}  // namespace vok
