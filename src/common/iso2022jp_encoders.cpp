// Replacement and hex-notation encoders for ISO-2022-JP output. A single-byte
// character is written in JIS X 0201 Roman and a two-byte one in JIS X 0208;
// the escape sequence that selects the set is written first unless
// shift_state says it is already in force. shift_state itself is left alone:
// keeping it in line with what was written is the converter's business.
#include <cerrno>

#include "internal.h"

namespace {
constexpr unsigned char kEscRoman[3] = {0x1B, 0x28, 0x4A};  // ESC ( J
constexpr unsigned char kEscKanji[3] = {0x1B, 0x24, 0x42};  // ESC $ B
constexpr size_t kEscBytes = sizeof kEscRoman;
constexpr size_t kNotationBytes = VOK_NOTATION_UNITS;  // one byte each

// shift_state 0 means single bytes need no escape sequence, 1 that two-byte
// characters need none; any other value needs one for both.
constexpr bool roman_needs_escape(uint32_t shift_state) {
  return shift_state != 0;
}
constexpr bool kanji_needs_escape(uint32_t shift_state) {
  return shift_state != 1;
}

unsigned char *put_escape(unsigned char *out, const unsigned char (&esc)[3]) {
  for (unsigned char c : esc) *out++ = c;
  return out;
}
}  // namespace

extern "C" {

ssize_t __replace_hex_iso2022jp(unsigned char byte, unsigned char ** /*inbuf*/,
                                unsigned char **outbuf, size_t *outbytesleft,
                                icv_state *cd, int flag) {
  const bool escape = roman_needs_escape(cd->shift_state);
  const size_t need = kNotationBytes + (escape ? kEscBytes : 0);
  if (*outbytesleft < need) {
    errno = E2BIG;
    return -1;
  }
  unsigned char *out = *outbuf;
  if (escape) out = put_escape(out, kEscRoman);
  // The marker follows the whole flag here: only 0 is "IL", so even
  // HEX_CONTINUATION alone gives "NI".
  const vok::HexNotation n = vok::hex_notation(byte, flag != 0);
  for (unsigned char c : n.ch) *out++ = c;
  *outbuf = out;
  *outbytesleft -= need;
  return 0;
}

ssize_t __replace_invalid_iso2022jp(unsigned char **outbuf,
                                    size_t *outbytesleft, icv_state *cd) {
  // Counted before anything else: a replacement that does not fit, or one
  // that writes nothing, counts all the same.
  ++cd->irreversible_count;
  const uint32_t c = cd->replacement_char;
  // 0x7F to 0xFF has no form in either set and is dropped.
  if (c >= 0x7Fu && c <= 0xFFu) return 0;
  const bool two_byte = c > 0xFFu;
  const bool escape = two_byte ? kanji_needs_escape(cd->shift_state)
                               : roman_needs_escape(cd->shift_state);
  const size_t need = (two_byte ? 2 : 1) + (escape ? kEscBytes : 0);
  if (*outbytesleft < need) {
    errno = E2BIG;
    return -1;
  }
  unsigned char *out = *outbuf;
  if (escape) out = put_escape(out, two_byte ? kEscKanji : kEscRoman);
  if (two_byte) *out++ = static_cast<unsigned char>(c >> 8);
  *out++ = static_cast<unsigned char>(c);
  *outbuf = out;
  *outbytesleft -= need;
  return 0;
}

}  // extern "C"
