// Character mapping lookups of the module unit: Unicode -> euc16, the IBM
// extension search, and the flat BMP -> pckwchar table of the fast path.
#include <array>
#include <cstdint>

#include "internal.h"
#include "module/pck_map.h"

extern "C" {

uint16_t _vok_ucs2_to_euc16(uint16_t code) { return vok::ucs2_to_euc16(code); }

uint16_t lookuptbl(uint16_t jis212) { return vok::ibmext_lookup(jis212); }

}  // extern "C"

namespace vok {
namespace {

constexpr uint16_t flat_entry(unsigned u) {
  if ((u >= 0xD800u && u <= 0xDFFFu) || u >= 0xFFFEu) return kFlatIllegal;
  const uint16_t e = ucs2_to_euc16(static_cast<uint16_t>(u));
  if (e == 0xFFFFu) return kFlatNoPck;
  const uint32_t w = euc16_to_pckwchar(e);
  if (w == kNoPckCode) return kFlatNoPck;
  // Every pckwchar the table reaches is below 0x3C7A; anything else would be
  // a table fault, and 0 (which only U+0000 may give) marks it.
  if (w >= kFlatNoPck) return 0;
  return static_cast<uint16_t>(w);
}

constexpr std::array<uint16_t, 65536> make_flat() {
  std::array<uint16_t, 65536> t{};
  for (unsigned u = 0; u < 65536; ++u) t[u] = flat_entry(u);
  return t;
}

constexpr std::array<uint16_t, 65536> kFlat = make_flat();

constexpr bool flat_is_sound() {
  unsigned zeros = 0;
  for (unsigned u = 0; u < 65536; ++u) zeros += kFlat[u] == 0;
  return zeros == 1 && kFlat[0] == 0;
}
static_assert(flat_is_sound(), "a mapped code point gives no pckwchar");

}  // namespace

// The array declared in pck_map.h needs a braced initializer; the macros spell out
// kFlat[0x0000], kFlat[0x0001], ... kFlat[0xFFFF] by pasting hex digits.
// clang-format off
#define VOK_F1(h) kFlat[0x##h],
#define VOK_F16(h)                                                          \
  VOK_F1(h##0) VOK_F1(h##1) VOK_F1(h##2) VOK_F1(h##3) VOK_F1(h##4)          \
  VOK_F1(h##5) VOK_F1(h##6) VOK_F1(h##7) VOK_F1(h##8) VOK_F1(h##9)          \
  VOK_F1(h##A) VOK_F1(h##B) VOK_F1(h##C) VOK_F1(h##D) VOK_F1(h##E)          \
  VOK_F1(h##F)
#define VOK_F256(h)                                                         \
  VOK_F16(h##0) VOK_F16(h##1) VOK_F16(h##2) VOK_F16(h##3) VOK_F16(h##4)     \
  VOK_F16(h##5) VOK_F16(h##6) VOK_F16(h##7) VOK_F16(h##8) VOK_F16(h##9)     \
  VOK_F16(h##A) VOK_F16(h##B) VOK_F16(h##C) VOK_F16(h##D) VOK_F16(h##E)     \
  VOK_F16(h##F)
#define VOK_F4096(h)                                                        \
  VOK_F256(h##0) VOK_F256(h##1) VOK_F256(h##2) VOK_F256(h##3)               \
  VOK_F256(h##4) VOK_F256(h##5) VOK_F256(h##6) VOK_F256(h##7)               \
  VOK_F256(h##8) VOK_F256(h##9) VOK_F256(h##A) VOK_F256(h##B)               \
  VOK_F256(h##C) VOK_F256(h##D) VOK_F256(h##E) VOK_F256(h##F)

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
