// The bindings of every module that writes UTF-8: the policy layer reaches
// the output only through the two hooks, which go to the Unicode-output
// encoders (their arguments and results are those of the hooks), and the
// descriptor's replacement character is U+FFFD, which the UTF-8 writer
// counts.
#include "internal.h"

namespace vok {
const uint32_t kReplacementChar = kUnicodeReplacement;
}  // namespace vok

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
