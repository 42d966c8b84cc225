// The EUC-JP byte form of the EUC wide characters, both ways: which bytes
// make a character, the eucwchar they give (by the builder of eucwchar.h),
// and the bytes of an euc16 code that __read_eucwchar gave.
//
//   code set 0  one byte 0x00-0x7F; also the C1 controls 0x80-0x8D and
//               0x90-0x9F, which are single bytes of code set 0 as well
//   code set 1  two bytes 0xA1-0xFE 0xA1-0xFE
//   code set 2  0x8E (SS2) and one byte 0xA1-0xFE
//   code set 3  0x8F (SS3) and two bytes 0xA1-0xFE
//
// 0xA0 and 0xFF begin no character. A code-set-0 unit 0x8E, 0x8F or
// 0xA0-0xFF has no byte form: a byte stream would read it back as a lead
// byte or as an illegal byte.
#ifndef VOK_WCHAR_EUC_BYTES_H
#define VOK_WCHAR_EUC_BYTES_H

#include <cstddef>
#include <cstdint>

#include "wchar/eucwchar.h"

namespace vok {

inline constexpr unsigned char kEucSs2 = 0x8E;
inline constexpr unsigned char kEucSs3 = 0x8F;

// A byte of the two-byte and three-byte forms after the first.
constexpr bool is_euc_graphic(uint32_t b) { return b >= 0xA1u && b <= 0xFEu; }

// A byte that is a whole character of code set 0.
constexpr bool is_euc_single(uint32_t b) {
  return b <= 0x8Du || (b >= 0x90u && b <= 0x9Fu);
}

// Bytes of the character a first byte begins: 1 to 3, or 0 when it begins
// none (0xA0, 0xFF).
constexpr size_t euc_length(uint32_t first) {
  if (is_euc_single(first)) return 1;
  if (first == kEucSs3) return 3;
  if (first == kEucSs2 || is_euc_graphic(first)) return 2;
  return 0;
}

// The eucwchar of the well-formed character of `len` bytes at p.
constexpr uint32_t euc_bytes_to_eucwchar(const unsigned char *p, size_t len) {
  if (len == 1) return eucwchar(0, p[0], 0);
  if (p[0] == kEucSs2) return eucwchar(2, p[1], 0);
  if (p[0] == kEucSs3) return eucwchar(3, p[1], p[2]);
  return eucwchar(1, p[0], p[1]);
}

// The EUC-JP bytes of an euc16 code that __read_eucwchar gave, packed: the
// bytes from bit 0 up and their number in bits 24 to 31; 0 for a unit
// without byte form (code-set-0 0x8E, 0x8F, 0xA0-0xFF, which the reader
// gives as 0x1000 plus the byte).
constexpr uint32_t euc16_to_euc_bytes(uint32_t euc16) {
  if (euc16 <= 0x7Fu) return 1u << 24 | euc16;
  if (euc16 >= 0x1080u && euc16 <= 0x10FFu) {
    const uint32_t b = euc16 & 0xFFu;
    return is_euc_single(b) ? 1u << 24 | b : 0;
  }
  if (euc16 <= 0xFFu) return 2u << 24 | euc16 << 8 | kEucSs2;  // code set 2
  const uint32_t hi = euc16 >> 8;
  const uint32_t lo = euc16 & 0xFFu;
  if (lo >= 0x80u) return 2u << 24 | lo << 8 | hi;           // code set 1
  return 3u << 24 | (lo | 0x80u) << 16 | hi << 8 | kEucSs3;  // code set 3
}

static_assert(euc16_to_euc_bytes(0xA4A2) == (2u << 24 | 0xA2A4u));
static_assert(euc16_to_euc_bytes(0xA237) == (3u << 24 | 0xB7A28Fu));
static_assert(euc16_to_euc_bytes(0x00B1) == (2u << 24 | 0xB18Eu));
static_assert(euc16_to_euc_bytes(0x1085) == (1u << 24 | 0x85u));
static_assert(euc16_to_euc_bytes(0x108E) == 0 &&
              euc16_to_euc_bytes(0x10A0) == 0);

}  // namespace vok

#endif  // VOK_WCHAR_EUC_BYTES_H
