// Replacement and hex-notation encoders for byte-stream output, in which an
// ASCII character stands as one byte, and the restorer of hex notation in
// byte input.
#include <cerrno>

#include "internal.h"

namespace {
constexpr size_t kNotationBytes = VOK_NOTATION_UNITS;  // one byte each

// Bytes the replacement character takes: its low one, two or three bytes,
// by value; bits 24 to 31 are never written.
constexpr size_t replacement_length(uint32_t c) {
  return c <= 0xFFu ? 1 : c <= 0xFFFFu ? 2 : 3;
}
}  // namespace

extern "C" {

ssize_t __replace_hex_ascii(unsigned char byte, unsigned char **inbuf,
                            unsigned char **outbuf, size_t *outbytesleft,
                            icv_state *cd, int flag) {
  return vok::write_hex_notation<1>(byte, inbuf, outbuf, outbytesleft, cd,
                                    flag);
}

ssize_t __replace_invalid_ascii(unsigned char **outbuf, size_t *outbytesleft,
                                icv_state *cd) {
  // Counted before the room test: a replacement that does not fit counts.
  ++cd->irreversible_count;
  const uint32_t c = cd->replacement_char;
  const size_t len = replacement_length(c);
  if (*outbytesleft < len) {
    errno = E2BIG;
    return -1;
  }
  unsigned char *out = *outbuf;
  // Most significant of the written bytes first.
  for (size_t i = len; i > 0; --i) {
    *out++ = static_cast<unsigned char>(c >> (8 * (i - 1)));
  }
  *outbuf = out;
  *outbytesleft -= len;
  return 0;
}

ssize_t __restore_hex_ascii(unsigned char **inbuf, size_t *inbytesleft,
                            unsigned char **outbuf, size_t *outbytesleft,
                            icv_state *cd) {
  // The caller has just taken the 'I' or 'N'; the other five bytes of a
  // notation must lie within the input count, and nothing past it is read.
  if (*inbytesleft < kNotationBytes - 1) return 0;
  const unsigned char *p = *inbuf - 1;
  const uint32_t behavior = cd->behavior;
  const bool il = p[0] == 'I' && p[1] == 'L';
  const bool ni = p[0] == 'N' && p[1] == 'I';
  if (p[2] != '-' || p[3] != '-') return 0;
  // Each marker is restored only under its own restore bit.
  if (!((il && (behavior & CONV_ILLEGAL_RESTORE_HEX) != 0) ||
        (ni && (behavior & CONV_NON_IDENTICAL_RESTORE_HEX) != 0))) {
    return 0;
  }
  const int hi = vok::hex_value(p[4]);
  const int lo = vok::hex_value(p[5]);
  if (hi < 0 || lo < 0) return 0;
  if (*outbytesleft == 0) {
    errno = E2BIG;
    return -1;
  }
  **outbuf = static_cast<unsigned char>(hi * 16 + lo);
  *outbuf += 1;
  *outbytesleft -= 1;
  *inbuf += kNotationBytes - 1;
  *inbytesleft -= kNotationBytes - 1;
  return 1;
}

}  // extern "C"
