// Restorer of hex notation in UTF-32 input, for the modules of the family
// that read UTF-32: the six units are read in the descriptor's byte order.
#include "internal.h"

extern "C" ssize_t __restore_hex_ucs(unsigned char **inbuf, size_t *inbytesleft,
                                     unsigned char **outbuf,
                                     size_t *outbytesleft, icv_state *cd) {
  return vok::restore_hex_units(inbuf, inbytesleft, outbuf, outbytesleft,
                                cd->little_endian == 1);
}
