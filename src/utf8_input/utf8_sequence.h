// What one UTF-8 sequence at the front of a buffer is, by the well-formed
// byte sequences of RFC 3629: a lead byte C2..DF, E0..EF or F0..F4 followed
// by one, two or three continuation bytes 80..BF, where the second byte
// after E0 is A0..BF (no overlong), after ED 80..9F (no surrogate), after
// F0 90..BF (no overlong) and after F4 80..8F (nothing above U+10FFFF).
// Anything else is cut into maximal subparts: the longest prefix of a
// well-formed sequence, or one byte when the first byte begins none. The
// byte that ends a subpart belongs to what follows. U+FFFE and U+FFFF are
// illegal here as in UTF-32 input, as three-byte units.
#ifndef VOK_UTF8_INPUT_UTF8_SEQUENCE_H
#define VOK_UTF8_INPUT_UTF8_SEQUENCE_H

#include <cstddef>
#include <cstdint>

namespace vok::utf8_input {

enum class Kind {
  kCharacter,   // a well-formed sequence of `length` bytes carrying `code`
  kIllegal,     // `length` bytes of illegal input, one unit for the policy
  kIncomplete,  // the rest of the buffer, `length` bytes, is a valid prefix
};

struct Sequence {
  Kind kind;
  size_t length;
  uint32_t code;
};

// The bytes a sequence with lead byte b0 has (0: b0 begins none), and the
// range its second byte must lie in.
struct Lead {
  unsigned length;
  unsigned char low, high;
};

constexpr Lead lead_of(unsigned b0) {
  if (b0 < 0x80) return {1, 0, 0};
  if (b0 < 0xC2) return {0, 0, 0};
  if (b0 < 0xE0) return {2, 0x80, 0xBF};
  if (b0 == 0xE0) return {3, 0xA0, 0xBF};
  if (b0 == 0xED) return {3, 0x80, 0x9F};
  if (b0 < 0xF0) return {3, 0x80, 0xBF};
  if (b0 == 0xF0) return {4, 0x90, 0xBF};
  if (b0 < 0xF4) return {4, 0x80, 0xBF};
  if (b0 == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

constexpr bool is_continuation(unsigned b) { return (b & 0xC0u) == 0x80u; }

// The sequence at p, of which n bytes are input; reads nothing past them.
constexpr Sequence scan_sequence(const unsigned char *p, size_t n) {
  if (n == 0) return {Kind::kIncomplete, 0, 0};
  const unsigned b0 = p[0];
  const Lead lead = lead_of(b0);
  if (lead.length == 1) return {Kind::kCharacter, 1, b0};
  if (lead.length == 0) return {Kind::kIllegal, 1, 0};
  uint32_t code = b0 & (0x7Fu >> lead.length);
  unsigned low = lead.low, high = lead.high;
  for (size_t i = 1; i < lead.length; ++i) {
    if (i == n) return {Kind::kIncomplete, n, 0};
    const unsigned b = p[i];
    if (b < low || b > high) return {Kind::kIllegal, i, 0};
    code = code << 6 | (b & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  if (code == 0xFFFEu || code == 0xFFFFu) {
    return {Kind::kIllegal, lead.length, 0};
  }
  return {Kind::kCharacter, lead.length, code};
}

}  // namespace vok::utf8_input

#endif  // VOK_UTF8_INPUT_UTF8_SEQUENCE_H
