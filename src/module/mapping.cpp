// Character mapping lookups of the module unit: the IBM extension search and
// the flat BMP -> pckwchar table of the fast path.
#include <array>
#include <cstdint>
#include <utility>

#include "internal.h"
#include "module/pck_map.h"

extern "C" {

uint16_t lookuptbl(uint16_t jis212) { return vok::ibmext_lookup(jis212); }

}  // extern "C"

namespace vok {
namespace {

constexpr uint16_t flat_entry(unsigned u) {
  if (utf32_illegal(u)) return kFlatIllegal;
  const uint16_t e = ucs2_to_euc16(static_cast<uint16_t>(u));
  if (e == 0xFFFFu) return kFlatNoPck;
  const uint32_t w = euc16_to_pckwchar(e);
  if (w == kNoPckCode) return kFlatNoPck;
  // Every pckwchar the table reaches is below 0x3C7A; anything else would be
  // a table fault, and 0 (which only U+0000 may give) marks it.
  if (w >= kFlatNoPck) return 0;
  return static_cast<uint16_t>(w);
}

// The table is computed in 16 parts of 4096 code points, one constant
// expression each, to stay within the compilers' constexpr step limits.
template <unsigned Part>
constexpr std::array<uint16_t, 4096> make_flat_part() {
  std::array<uint16_t, 4096> t{};
  for (unsigned i = 0; i < 4096; ++i) t[i] = flat_entry(Part * 4096 + i);
  return t;
}

template <unsigned Part>
constexpr std::array<uint16_t, 4096> kFlatPart = make_flat_part<Part>();

template <unsigned Part>
constexpr bool flat_part_is_sound() {
  for (unsigned i = 0; i < 4096; ++i) {
    if (kFlatPart<Part>[i] == 0 && (Part != 0 || i != 0)) return false;
  }
  return true;
}

template <unsigned... Part>
constexpr bool flat_is_sound(std::integer_sequence<unsigned, Part...>) {
  return (flat_part_is_sound<Part>() && ...);
}
static_assert(flat_is_sound(std::make_integer_sequence<unsigned, 16>()),
              "a mapped code point gives no pckwchar");

}  // namespace

// The array declared in pck_map.h needs a braced initializer; the macros
// spell out kFlatPart<0x0>[0x000], ... kFlatPart<0xF>[0xFFF] by pasting hex
// digits.
// clang-format off
#define VOK_F1(p, h) kFlatPart<0x##p>[0x##h],
#define VOK_F16(p, h)                                                       \
  VOK_F1(p, h##0) VOK_F1(p, h##1) VOK_F1(p, h##2) VOK_F1(p, h##3)           \
  VOK_F1(p, h##4) VOK_F1(p, h##5) VOK_F1(p, h##6) VOK_F1(p, h##7)           \
  VOK_F1(p, h##8) VOK_F1(p, h##9) VOK_F1(p, h##A) VOK_F1(p, h##B)           \
  VOK_F1(p, h##C) VOK_F1(p, h##D) VOK_F1(p, h##E) VOK_F1(p, h##F)
#define VOK_F256(p, h)                                                      \
  VOK_F16(p, h##0) VOK_F16(p, h##1) VOK_F16(p, h##2) VOK_F16(p, h##3)       \
  VOK_F16(p, h##4) VOK_F16(p, h##5) VOK_F16(p, h##6) VOK_F16(p, h##7)       \
  VOK_F16(p, h##8) VOK_F16(p, h##9) VOK_F16(p, h##A) VOK_F16(p, h##B)       \
  VOK_F16(p, h##C) VOK_F16(p, h##D) VOK_F16(p, h##E) VOK_F16(p, h##F)
#define VOK_F4096(p)                                                        \
  VOK_F256(p, 0) VOK_F256(p, 1) VOK_F256(p, 2) VOK_F256(p, 3)               \
  VOK_F256(p, 4) VOK_F256(p, 5) VOK_F256(p, 6) VOK_F256(p, 7)               \
  VOK_F256(p, 8) VOK_F256(p, 9) VOK_F256(p, A) VOK_F256(p, B)               \
  VOK_F256(p, C) VOK_F256(p, D) VOK_F256(p, E) VOK_F256(p, F)

constexpr uint16_t ucs2_to_pckwchar_flat[65536] = {
    VOK_F4096(0) VOK_F4096(1) VOK_F4096(2) VOK_F4096(3)
    VOK_F4096(4) VOK_F4096(5) VOK_F4096(6) VOK_F4096(7)
    VOK_F4096(8) VOK_F4096(9) VOK_F4096(A) VOK_F4096(B)
    VOK_F4096(C) VOK_F4096(D) VOK_F4096(E) VOK_F4096(F)};

#undef VOK_F1
#undef VOK_F16
#undef VOK_F256
#undef VOK_F4096
// clang-format on

}  // namespace vok
