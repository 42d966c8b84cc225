// The policy layer reaches the output encoding only through these two hooks;
// the modules that read a locale's bytes write its wide characters, so they
// go to the wide-character encoders (a notation as six wide characters, the
// replacement as one). Part of the own unit of each such module.
#include "internal.h"

extern "C" {

ssize_t __replace_hex(unsigned char byte, unsigned char **inbuf,
                      unsigned char **outbuf, size_t *outbytesleft,
                      icv_state *cd, int flag) {
  return __replace_hex_wchar(byte, inbuf, outbuf, outbytesleft, cd, flag);
}

ssize_t __replace_invalid(unsigned char ** /*inbuf*/, unsigned char **outbuf,
                          size_t *outbytesleft, icv_state *cd) {
  return __replace_invalid_wchar(outbuf, outbytesleft, cd);
}

}  // extern "C"
