// The conversion entry point of the modules that read UTF-8: the best way
// this build and CPU offer.
#include "utf8_input/conversion.h"

extern "C" size_t _icv_iconv(void *cd, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::utf8_convert(static_cast<icv_state *>(cd), inbuf, inbytesleft,
                           outbuf, outbytesleft, vok::Path::kBest);
}
