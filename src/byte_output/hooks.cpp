// The bindings of every module that writes a Japanese locale's bytes (PCK
// or eucJP): the policy layer reaches the output only through the two
// hooks, which go to the byte-stream encoders (a notation as six bytes, the
// replacement as its byte), and the descriptor's replacement character is
// '?', the byte itself.
#include "byte_output/byte_writer.h"
#include "internal.h"

namespace vok {
const uint32_t kReplacementChar = byte_output::kQuestionMark;
}  // namespace vok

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
