// The byte rule of PCK, the locale's Shift_JIS: 0x00-0x7F and 0xA1-0xDF are
// single bytes, their own value; a lead byte 0x81-0x9F or 0xE0-0xFC with a
// trail byte 0x40-0x7E or 0x80-0xFC is a two-byte code (the 11280 codes
// __read_pckwchar accepts), whose pckwchar is its code by the arithmetic of
// vok_pckwchar.h. 0x80, 0xA0 and 0xFD-0xFF are illegal, and so is a lead
// byte whose next byte is no trail byte: the lead alone, and the next byte
// is read afresh. A lead byte at the end of the buffer is a cut character.
// pck_char is the rule (byte_input/byte_loop.h's ByteRule), pck_step the
// portable kernel's form of it.
#ifndef VOK_PCK_BYTES_PCK_RULE_H
#define VOK_PCK_BYTES_PCK_RULE_H

#include "byte_input/byte_loop.h"
#include "internal.h"
#include "vok_pckwchar.h"
#include "wchar/pck_unit.h"

namespace vok::pck_bytes {

using byte_input::ByteChar;

inline constexpr ByteChar pck_char(const unsigned char *p, size_t n) {
  const uint32_t b = p[0];
  if (b <= 0x7Fu || (b >= 0xA1u && b <= 0xDFu)) {
    return {ByteChar::kCharacter, 1, b};
  }
  if (!is_sjis_lead(b)) return {ByteChar::kIllegal, 1, 0};
  if (n < 2) return {ByteChar::kIncomplete, 0, 0};
  if (!is_sjis_trail(p[1])) return {ByteChar::kIllegal, 1, 0};
  return {ByteChar::kCharacter, 2, vok_sjis2_to_pckwchar(b << 8 | p[1])};
}

// The fast path's step: the classes of the two bytes and the two-byte value
// by arithmetic alone, selected without a branch on the length, so that the
// next character's address waits for no table load and no branch.
constexpr bool in_range(uint32_t b, uint32_t first, uint32_t count) {
  return b - first < count;
}

inline constexpr byte_input::Step pck_step(const unsigned char *p) {
  const uint32_t b0 = p[0];
  const uint32_t b1 = p[1];
  // Bitwise on 0 and 1, so that no test branches.
  const uint32_t single = static_cast<uint32_t>(b0 <= 0x7Fu) |
                          static_cast<uint32_t>(in_range(b0, 0xA1, 0x3F));
  const uint32_t lead = static_cast<uint32_t>(in_range(b0, 0x81, 0x1F)) |
                        static_cast<uint32_t>(in_range(b0, 0xE0, 0x1D));
  const uint32_t trail = static_cast<uint32_t>(in_range(b1, 0x40, 0x3F)) |
                         static_cast<uint32_t>(in_range(b1, 0x80, 0x7D));
  const uint32_t two = lead & trail;
  // The arithmetic of vok_pckwchar.h for a lead byte of either run.
  const uint32_t code = b0 << 8 | b1;
  const uint32_t pair =
      code - (b0 < 0xA0u ? VOK_PCK_LOW_OFFSET : VOK_PCK_HIGH_OFFSET);
  const uint32_t m_two = 0u - two;
  return {(m_two & pair) | (~m_two & b0), single + 2u * two};
}

static_assert(byte_input::steps_follow_rule<pck_char, pck_step>(0x41));

// HIRAGANA LETTER A, 0x82A0, and the first user-defined code, 0xF040.
inline constexpr unsigned char kA[] = {0x82, 0xA0}, kUser[] = {0xF0, 0x40};
static_assert(pck_char(kA, 2).wide == 0x0260 &&
              pck_char(kUser, 2).wide == 0x2FBD);

}  // namespace vok::pck_bytes

#endif  // VOK_PCK_BYTES_PCK_RULE_H
