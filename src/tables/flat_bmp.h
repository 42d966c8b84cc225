// The builder of a flat table over the 65536 BMP code points, for tables
// that a target computes at compile time from its mapping. The compilers'
// constexpr step limits allow no single expression over all of them, so a
// table is made of 16 parts of 4096 code points (flat_bmp_part), a variable
// template `NAME<Part>` (a std::array, Part 0x0 to 0xF) each, and
// VOK_FLAT_BMP(NAME), its braced initializer, spells out NAME<0x0>[0x000],
// ... NAME<0xF>[0xFFF] by pasting hex digits:
//
//   template <unsigned Part>
//   constexpr std::array<uint16_t, 4096> kPart =
//       flat_bmp_part<uint16_t, entry, Part>();
//   constexpr uint16_t table[65536] = {VOK_FLAT_BMP(kPart)};
#ifndef VOK_TABLES_FLAT_BMP_H
#define VOK_TABLES_FLAT_BMP_H

#include <array>

namespace vok {

inline constexpr unsigned kFlatPartSize = 4096;

// Part `Part` of a flat table whose entry for code point u is Entry(u):
// code points Part * 4096 to Part * 4096 + 4095.
template <class T, T (*Entry)(unsigned), unsigned Part>
constexpr std::array<T, kFlatPartSize> flat_bmp_part() {
  std::array<T, kFlatPartSize> t{};
  for (unsigned i = 0; i < kFlatPartSize; ++i) {
    t[i] = Entry(Part * kFlatPartSize + i);
  }
  return t;
}

}  // namespace vok

// clang-format off
#define VOK_FLAT_BMP_1(n, p, h) n<0x##p>[0x##h],
#define VOK_FLAT_BMP_16(n, p, h)                                              \
  VOK_FLAT_BMP_1(n, p, h##0) VOK_FLAT_BMP_1(n, p, h##1)                       \
  VOK_FLAT_BMP_1(n, p, h##2) VOK_FLAT_BMP_1(n, p, h##3)                       \
  VOK_FLAT_BMP_1(n, p, h##4) VOK_FLAT_BMP_1(n, p, h##5)                       \
  VOK_FLAT_BMP_1(n, p, h##6) VOK_FLAT_BMP_1(n, p, h##7)                       \
  VOK_FLAT_BMP_1(n, p, h##8) VOK_FLAT_BMP_1(n, p, h##9)                       \
  VOK_FLAT_BMP_1(n, p, h##A) VOK_FLAT_BMP_1(n, p, h##B)                       \
  VOK_FLAT_BMP_1(n, p, h##C) VOK_FLAT_BMP_1(n, p, h##D)                       \
  VOK_FLAT_BMP_1(n, p, h##E) VOK_FLAT_BMP_1(n, p, h##F)
#define VOK_FLAT_BMP_256(n, p, h)                                             \
  VOK_FLAT_BMP_16(n, p, h##0) VOK_FLAT_BMP_16(n, p, h##1)                     \
  VOK_FLAT_BMP_16(n, p, h##2) VOK_FLAT_BMP_16(n, p, h##3)                     \
  VOK_FLAT_BMP_16(n, p, h##4) VOK_FLAT_BMP_16(n, p, h##5)                     \
  VOK_FLAT_BMP_16(n, p, h##6) VOK_FLAT_BMP_16(n, p, h##7)                     \
  VOK_FLAT_BMP_16(n, p, h##8) VOK_FLAT_BMP_16(n, p, h##9)                     \
  VOK_FLAT_BMP_16(n, p, h##A) VOK_FLAT_BMP_16(n, p, h##B)                     \
  VOK_FLAT_BMP_16(n, p, h##C) VOK_FLAT_BMP_16(n, p, h##D)                     \
  VOK_FLAT_BMP_16(n, p, h##E) VOK_FLAT_BMP_16(n, p, h##F)
#define VOK_FLAT_BMP_4096(n, p)                                               \
  VOK_FLAT_BMP_256(n, p, 0) VOK_FLAT_BMP_256(n, p, 1)                         \
  VOK_FLAT_BMP_256(n, p, 2) VOK_FLAT_BMP_256(n, p, 3)                         \
  VOK_FLAT_BMP_256(n, p, 4) VOK_FLAT_BMP_256(n, p, 5)                         \
  VOK_FLAT_BMP_256(n, p, 6) VOK_FLAT_BMP_256(n, p, 7)                         \
  VOK_FLAT_BMP_256(n, p, 8) VOK_FLAT_BMP_256(n, p, 9)                         \
  VOK_FLAT_BMP_256(n, p, A) VOK_FLAT_BMP_256(n, p, B)                         \
  VOK_FLAT_BMP_256(n, p, C) VOK_FLAT_BMP_256(n, p, D)                         \
  VOK_FLAT_BMP_256(n, p, E) VOK_FLAT_BMP_256(n, p, F)
#define VOK_FLAT_BMP(n)                                                       \
  VOK_FLAT_BMP_4096(n, 0) VOK_FLAT_BMP_4096(n, 1) VOK_FLAT_BMP_4096(n, 2)     \
  VOK_FLAT_BMP_4096(n, 3) VOK_FLAT_BMP_4096(n, 4) VOK_FLAT_BMP_4096(n, 5)     \
  VOK_FLAT_BMP_4096(n, 6) VOK_FLAT_BMP_4096(n, 7) VOK_FLAT_BMP_4096(n, 8)     \
  VOK_FLAT_BMP_4096(n, 9) VOK_FLAT_BMP_4096(n, A) VOK_FLAT_BMP_4096(n, B)     \
  VOK_FLAT_BMP_4096(n, C) VOK_FLAT_BMP_4096(n, D) VOK_FLAT_BMP_4096(n, E)     \
  VOK_FLAT_BMP_4096(n, F)
// clang-format on

#endif  // VOK_TABLES_FLAT_BMP_H
