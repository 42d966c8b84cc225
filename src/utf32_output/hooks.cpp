// The bindings of every module that writes UTF-32: the policy layer reaches
// the output only through the two hooks, which go to the encoders of
// four-byte units (a notation as six four-byte ASCII units, the replacement
// as one unit, counted before the room test), and the descriptor's
// replacement character is U+FFFD, the replacement of Unicode output, which
// those encoders write as the unit FD FF 00 00.
#include "internal.h"

namespace vok {
const uint32_t kReplacementChar = kUnicodeReplacement;
}  // namespace vok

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
