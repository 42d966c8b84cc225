// The EUC wide character (eucwchar): the code set's tag in bits 28 and 29
// and the character's bytes, 7 bits each, in bits 7-13 (first byte) and 0-6
// (second or only byte). Code set 0 is the byte itself. constexpr, so the
// exported builder and the compile-time tables share one definition.
//
//   code set 0  ASCII and the other single bytes   the byte, 0x00-0xFF
//   code set 1  JIS X 0208, two bytes             0x30000000 | b1 << 7 | b2
//   code set 2  half-width katakana, one byte     0x10000000 | b1
//   code set 3  JIS X 0212, two bytes             0x20000000 | b1 << 7 | b2
//
// Worked example: HIRAGANA LETTER A is EUC-JP A4 A2; (0xA4 & 0x7F) << 7 =
// 0x1200, plus 0xA2 & 0x7F = 0x22, with the tag: 0x30001222.
#ifndef VOK_WCHAR_EUCWCHAR_H
#define VOK_WCHAR_EUCWCHAR_H

#include <cstdint>

namespace vok {

inline constexpr uint32_t kEucTagMask = 0x30000000u;
inline constexpr uint32_t kEucTagCs1 = 0x30000000u;  // JIS X 0208
inline constexpr uint32_t kEucTagCs2 = 0x10000000u;  // half-width katakana
inline constexpr uint32_t kEucTagCs3 = 0x20000000u;  // JIS X 0212

// The eucwchar of a character of the code set (0, 1 and 2 as above, any
// other value code set 3) with the given bytes. Code set 0 takes the low 8
// bits of byte1, the others the low 7 bits of each byte they use; byte2 is
// ignored in code sets 0 and 2. Nothing is validated.
constexpr uint32_t eucwchar(int codeset, int byte1, int byte2) {
  const uint32_t b1 = static_cast<uint32_t>(byte1);
  const uint32_t b2 = static_cast<uint32_t>(byte2);
  switch (codeset) {
    case 0:
      return b1 & 0xFFu;
    case 1:
      return kEucTagCs1 | (b1 & 0x7Fu) << 7 | (b2 & 0x7Fu);
    case 2:
      return kEucTagCs2 | (b1 & 0x7Fu);
    default:
      return kEucTagCs3 | (b1 & 0x7Fu) << 7 | (b2 & 0x7Fu);
  }
}

}  // namespace vok

#endif  // VOK_WCHAR_EUCWCHAR_H
