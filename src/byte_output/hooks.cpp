// The policy layer reaches the output encoding only through these two hooks;
// the modules that write a locale's bytes bind them to the byte-stream
// encoders (a notation as six bytes, the replacement as its one to three
// bytes). Part of the own unit of each such module.
#include "internal.h"

extern "C" {

ssize_t __replace_hex(unsigned char byte, unsigned char **inbuf,
                      unsigned char **outbuf, size_t *outbytesleft,
                      icv_state *cd, int flag) {
  return __replace_hex_ascii(byte, inbuf, outbuf, outbytesleft, cd, flag);
}

ssize_t __replace_invalid(unsigned char ** /*inbuf*/, unsigned char **outbuf,
                          size_t *outbytesleft, icv_state *cd) {
  return __replace_invalid_ascii(outbuf, outbytesleft, cd);
}

}  // extern "C"
