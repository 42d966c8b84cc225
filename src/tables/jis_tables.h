// JIS <-> Shift_JIS arithmetic tables, computed at compile time from their
// formulas. One definition (inline constexpr) serves every source unit.
//
//   jis208tosj1[row]   JIS X 0208 row byte -> Shift_JIS lead byte; the
//                      user-defined rows 0x75..0x7E lead with 0xF0..0xF4
//   jis212tosj1[row]   JIS X 0212 row byte -> lead byte, only for the
//                      user-defined rows 0x75..0x7E (0xF5..0xF9)
//   jistosj2[i]        column byte -> trail byte; i is the column byte, plus
//                      0x80 when the row byte is even
//   sjtojis1[lead-0x80] lead byte -> first row byte of its pair of rows
//   sjtojis2[trail]    trail byte -> column byte
//
// 0xFF marks every cell that no valid code reaches.
#ifndef VOK_TABLES_JIS_TABLES_H
#define VOK_TABLES_JIS_TABLES_H

#include <array>
#include <cstdint>

namespace vok::tables {

namespace detail {

constexpr std::array<uint8_t, 128> make_jis208tosj1() {
  std::array<uint8_t, 128> t{};
  for (unsigned r = 0; r < 128; ++r) {
    unsigned v = 0xFF;
    if (r >= 0x21 && r <= 0x5E) {
      v = ((r + 1) >> 1) + 0x70;
    } else if (r >= 0x5F && r <= 0x74) {
      v = ((r + 1) >> 1) + 0xB0;
    } else if (r >= 0x75 && r <= 0x7E) {
      v = ((r + 1) >> 1) + 0xB5;
    }
    t[r] = static_cast<uint8_t>(v);
  }
  return t;
}

constexpr std::array<uint8_t, 128> make_jis212tosj1() {
  std::array<uint8_t, 128> t{};
  for (unsigned r = 0; r < 128; ++r) {
    t[r] = static_cast<uint8_t>(r >= 0x75 && r <= 0x7E ? ((r + 1) >> 1) + 0xBA
                                                       : 0xFF);
  }
  return t;
}

constexpr std::array<uint8_t, 256> make_jistosj2() {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    const unsigned c = i & 0x7F;
    const bool even_row = (i & 0x80) != 0;
    unsigned v = 0xFF;
    if (c >= 0x21 && c <= 0x7E) {
      if (even_row) {
        v = c + 0x7E;
      } else {
        v = c <= 0x5F ? c + 0x1F : c + 0x20;
      }
    }
    t[i] = static_cast<uint8_t>(v);
  }
  return t;
}

constexpr std::array<uint8_t, 128> make_sjtojis1() {
  std::array<uint8_t, 128> t{};
  for (unsigned i = 0; i < 128; ++i) {
    const unsigned lead = i + 0x80;
    unsigned v = 0xFF;
    if (lead >= 0x81 && lead <= 0x9F) {
      v = (lead - 0x81) * 2 + 0x21;
    } else if (lead >= 0xE0 && lead <= 0xEA) {
      v = (lead - 0xE0) * 2 + 0x5F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      v = (lead - 0xF0) * 2 + 0x75;
    } else if (lead >= 0xF5 && lead <= 0xF9) {
      v = (lead - 0xF5) * 2 + 0x75;
    }
    t[i] = static_cast<uint8_t>(v);
  }
  return t;
}

constexpr std::array<uint8_t, 256> make_sjtojis2() {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned v = 0xFF;
    if (b >= 0x40 && b <= 0x7E) {
      v = b - 0x1F;
    } else if (b >= 0x80 && b <= 0x9E) {
      v = b - 0x20;
    } else if (b >= 0x9F && b <= 0xFC) {
      v = b - 0x7E;
    }
    t[b] = static_cast<uint8_t>(v);
  }
  return t;
}

}  // namespace detail

inline constexpr std::array<uint8_t, 128> jis208tosj1 =
    detail::make_jis208tosj1();
inline constexpr std::array<uint8_t, 128> jis212tosj1 =
    detail::make_jis212tosj1();
inline constexpr std::array<uint8_t, 256> jistosj2 = detail::make_jistosj2();
inline constexpr std::array<uint8_t, 128> sjtojis1 = detail::make_sjtojis1();
inline constexpr std::array<uint8_t, 256> sjtojis2 = detail::make_sjtojis2();

// Trail-byte index of jistosj2 for an euc16 or JIS code: the column byte,
// plus 0x80 for an even row. The row parity is the same with or without the
// row byte's top bit, so the high byte is used as it is.
constexpr unsigned jistosj2_index(uint16_t code) {
  const unsigned col = code & 0x7Fu;
  return (code & 0x100u) ? col : col + 0x80u;
}

// The tables are each other's inverses over every valid code.
static_assert(jis208tosj1[0x21] == 0x81 && jis208tosj1[0x5E] == 0x9F &&
              jis208tosj1[0x5F] == 0xE0 && jis208tosj1[0x74] == 0xEA &&
              jis208tosj1[0x75] == 0xF0 && jis208tosj1[0x7E] == 0xF4 &&
              jis208tosj1[0x2D] == 0x87 && jis208tosj1[0x20] == 0xFF &&
              jis208tosj1[0x7F] == 0xFF);
static_assert(jis212tosj1[0x75] == 0xF5 && jis212tosj1[0x7E] == 0xF9 &&
              jis212tosj1[0x74] == 0xFF);
static_assert(jistosj2[0x21] == 0x40 && jistosj2[0x5F] == 0x7E &&
              jistosj2[0x60] == 0x80 && jistosj2[0x7E] == 0x9E &&
              jistosj2[0xA1] == 0x9F && jistosj2[0xFE] == 0xFC &&
              jistosj2[0x7F] == 0xFF && jistosj2[0xA0] == 0xFF);

namespace detail {
constexpr bool tables_invert() {
  for (unsigned r = 0x21; r <= 0x7E; ++r) {
    const unsigned lead = jis208tosj1[r];
    if (sjtojis1[lead - 0x80] != ((r - 1u) | 1u)) return false;
    if (r >= 0x75 && sjtojis1[jis212tosj1[r] - 0x80] != ((r - 1u) | 1u))
      return false;
    for (unsigned c = 0x21; c <= 0x7E; ++c) {
      const unsigned trail = jistosj2[(r & 1u) ? c : c + 0x80];
      if (sjtojis2[trail] != c) return false;
    }
  }
  return true;
}
static_assert(tables_invert());
}  // namespace detail

}  // namespace vok::tables

#endif  // VOK_TABLES_JIS_TABLES_H
