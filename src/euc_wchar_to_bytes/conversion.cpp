// EUC wide characters in, EUC-JP bytes out: every unit through
// __read_eucwchar, whose euc16 code is written as the bytes of its code set
// (wchar/euc_bytes.h). A code-set-0 unit 0x8E, 0x8F or 0xA0-0xFF has no
// byte form (a byte stream would read it back as a lead byte or an illegal
// byte): it becomes '?' and is counted, or goes to the non-identical
// policy with its four bytes. The loop (byte_output/wide_loop.h) does the
// rest.
#include "euc_wchar_to_bytes/conversion.h"

#include "byte_output/wide_loop.h"
#include "internal.h"
#include "wchar/euc_bytes.h"
#include "wchar/euc_unit.h"

namespace vok {

size_t euc_wchar_to_bytes(icv_state *cd, char **inbuf, size_t *inbytesleft,
                          char **outbuf, size_t *outbytesleft, bool fast) {
  return byte_output::convert<__read_eucwchar, euc_unit_to_euc16,
                              euc16_to_euc_bytes>(cd, inbuf, inbytesleft,
                                                  outbuf, outbytesleft, fast);
}

}  // namespace vok

extern "C" size_t _icv_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::euc_wchar_to_bytes(static_cast<icv_state *>(handle), inbuf,
                                 inbytesleft, outbuf, outbytesleft, true);
}
