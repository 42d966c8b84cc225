// Replacement and hex-notation encoders for wide-character output, and the
// restorer of hex notation in wide-character input. A wide character is four
// bytes, least significant first, at any alignment.
#include <cerrno>

#include "internal.h"

namespace {
constexpr size_t kWide = 4;
constexpr size_t kNotationBytes = 6 * kWide;
}  // namespace

extern "C" {

ssize_t __replace_hex_wchar(unsigned char byte, unsigned char **inbuf,
                            unsigned char **outbuf, size_t *outbytesleft,
                            icv_state *cd, int flag) {
  unsigned char *out = *outbuf;
  size_t outleft = *outbytesleft;
  if (!vok::begin_hex_notation(inbuf, out, outleft, cd, flag, kNotationBytes)) {
    return -1;
  }
  const vok::HexNotation n =
      vok::hex_notation(byte, vok::flag_is_non_identical(flag));
  for (unsigned char c : n.ch) {
    vok::store_le32(out, c);
    out += kWide;
  }
  *outbuf = out;
  *outbytesleft = outleft - kNotationBytes;
  return 0;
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

ssize_t __restore_hex_wchar(unsigned char **inbuf, size_t *inbytesleft,
                            unsigned char **outbuf, size_t *outbytesleft,
                            icv_state * /*cd*/) {
  // The caller has just read the first wide character; the other five must
  // lie within the input count.
  if (*inbytesleft < 5 * kWide) return 0;
  const unsigned char *p = *inbuf - kWide;
  uint32_t u[6];
  for (int i = 0; i < 6; ++i) u[i] = vok::load_le32(p + i * kWide);
  const int byte = vok::notation_byte(u);
  if (byte < 0) return 0;
  if (*outbytesleft == 0) {
    errno = E2BIG;
    return -1;
  }
  **outbuf = static_cast<unsigned char>(byte);
  *outbuf += 1;
  *outbytesleft -= 1;
  *inbuf += 5 * kWide;
  *inbytesleft -= 5 * kWide;
  return 1;
}

}  // extern "C"
