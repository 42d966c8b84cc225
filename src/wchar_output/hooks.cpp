// The bindings of every module that writes the wide characters of a
// Japanese locale (PCK or EUC): the policy layer reaches the output only
// through the two hooks, which go to the wide-character encoders, and the
// descriptor's replacement character is '?', which both forms spell as the
// byte itself.
#include "internal.h"
#include "wchar_output/wchar_output.h"

namespace vok {
const uint32_t kReplacementChar = wchar_output::kReplacement;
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
