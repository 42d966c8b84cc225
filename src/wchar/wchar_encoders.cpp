// Replacement and hex-notation encoders for wide-character output, and the
// restorer of hex notation in wide-character input. A wide character is four
// bytes, least significant first, at any alignment.
#include <cerrno>

#include "internal.h"

namespace {
constexpr size_t kWide = VOK_UNIT_BYTES;
}  // namespace

extern "C" {

ssize_t __replace_hex_wchar(unsigned char byte, unsigned char **inbuf,
                            unsigned char **outbuf, size_t *outbytesleft,
                            icv_state *cd, int flag) {
  return vok::write_hex_notation<kWide>(byte, inbuf, outbuf, outbytesleft, cd,
                                        flag);
}

ssize_t __replace_invalid_wchar(unsigned char **outbuf, size_t *outbytesleft,
                                icv_state *cd) {
  // Counted before the room test: a replacement that does not fit counts.
  ++cd->irreversible_count;
  if (*outbytesleft < kWide) {
    errno = E2BIG;
    return -1;
  }
  vok::store_le32(*outbuf, cd->replacement_char);
  *outbuf += kWide;
  *outbytesleft -= kWide;
  return 0;
}

// Wide-character input is always little-endian.
ssize_t __restore_hex_wchar(unsigned char **inbuf, size_t *inbytesleft,
                            unsigned char **outbuf, size_t *outbytesleft,
                            icv_state * /*cd*/) {
  return vok::restore_hex_units(inbuf, inbytesleft, outbuf, outbytesleft, true);
}

}  // extern "C"
