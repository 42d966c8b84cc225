// The policy layer reaches the output encoding only through these two hooks;
// the modules that write UTF-8 bind them to the Unicode-output encoders,
// whose arguments and results are those of the hooks. Part of the own unit of
// each such module.
#include "internal.h"

extern "C" {

ssize_t __replace_hex(unsigned char byte, unsigned char **inbuf,
                      unsigned char **outbuf, size_t *outbytesleft,
                      icv_state *cd, int flag) {
  return __replace_hex_utf32(byte, inbuf, outbuf, outbytesleft, cd, flag);
}

ssize_t __replace_invalid(unsigned char **inbuf, unsigned char **outbuf,
                          size_t *outbytesleft, icv_state *cd) {
  return __replace_invalid_utf32(inbuf, outbuf, outbytesleft, cd);
}

}  // extern "C"
