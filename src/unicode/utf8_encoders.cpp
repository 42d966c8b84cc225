// Replacement and hex-notation encoders for UTF-8 output, for modules of the
// family that write Unicode. UTF-8 is that of RFC 3629: surrogates and values
// above U+10FFFF cannot be written.
#include <cerrno>

#include "internal.h"

namespace {
constexpr uint32_t kReplacementCharacter = vok::kUnicodeReplacement;
}  // namespace

extern "C" {

ssize_t write_unicode(uint32_t code, unsigned char **outbuf,
                      size_t *outbytesleft, icv_state *cd) {
  // A code point that cannot be written is refused before the room is
  // looked at, so the caller hears EILSEQ even with a full buffer.
  size_t len;
  if (code <= 0x7Fu) {
    len = 1;
  } else if (code <= 0x7FFu) {
    len = 2;
  } else if (code >= 0xD800u && code <= 0xDFFFu) {
    errno = EILSEQ;
    return -1;
  } else if (code <= 0xFFFFu) {
    len = 3;
  } else if (code > 0x10FFFFu) {
    errno = EILSEQ;
    return -1;
  } else {
    len = 4;
  }
  if (*outbytesleft < len) {
    errno = E2BIG;
    return -1;
  }
  unsigned char *out = *outbuf;
  switch (len) {
    case 1:
      out[0] = static_cast<unsigned char>(code);
      break;
    case 2:
      out[0] = static_cast<unsigned char>(0xC0u | (code >> 6));
      out[1] = static_cast<unsigned char>(0x80u | (code & 0x3Fu));
      break;
    case 3:
      out[0] = static_cast<unsigned char>(0xE0u | (code >> 12));
      out[1] = static_cast<unsigned char>(0x80u | ((code >> 6) & 0x3Fu));
      out[2] = static_cast<unsigned char>(0x80u | (code & 0x3Fu));
      break;
    default:
      out[0] = static_cast<unsigned char>(0xF0u | (code >> 18));
      out[1] = static_cast<unsigned char>(0x80u | ((code >> 12) & 0x3Fu));
      out[2] = static_cast<unsigned char>(0x80u | ((code >> 6) & 0x3Fu));
      out[3] = static_cast<unsigned char>(0x80u | (code & 0x3Fu));
      break;
  }
  *outbuf = out + len;
  *outbytesleft -= len;
  // Only a U+FFFD that was actually written counts.
  if (code == kReplacementCharacter) ++cd->irreversible_count;
  return static_cast<ssize_t>(len);
}

ssize_t __replace_hex_utf32(unsigned char byte, unsigned char **inbuf,
                            unsigned char **outbuf, size_t *outbytesleft,
                            icv_state *cd, int flag) {
  // The six characters are ASCII, one byte each in UTF-8.
  return vok::write_hex_notation<1>(byte, inbuf, outbuf, outbytesleft, cd,
                                    flag);
}

ssize_t __replace_invalid_utf32(unsigned char **inbuf, unsigned char **outbuf,
                                size_t *outbytesleft, icv_state *cd) {
  unsigned char *in = *inbuf;
  unsigned char *out = *outbuf;
  size_t outleft = *outbytesleft;
  const uint32_t c = cd->replacement_char;
  ssize_t rc;
  if ((cd->behavior & CONV_NON_IDENTICAL_MASK) != 0 &&
      c == kReplacementCharacter) {
    // U+FFFD under a non-identical policy: the byte just before the input
    // pointer is reported as a non-identical character instead.
    rc = __icv_non_identical(&in, &out, &outleft, cd, 1);
  } else {
    rc = write_unicode(c, &out, &outleft, cd);
  }
  if (rc == -1) return -1;
  *outbuf = out;
  *outbytesleft = outleft;
  return 0;
}

}  // extern "C"
