// Character mapping lookups of the PCK target: the IBM extension search and
// the flat BMP -> pckwchar table of the fast-path kernels.
#include <array>
#include <cstdint>
#include <utility>

#include "internal.h"
#include "pck_target/pck_map.h"
#include "tables/flat_bmp.h"

extern "C" {

uint16_t lookuptbl(uint16_t jis212) { return vok::ibmext_lookup(jis212); }

}  // extern "C"

namespace vok {
namespace {

// The flat entry of an euc16 code.
constexpr uint16_t flat_pck(uint16_t e) {
  const uint32_t w = euc16_to_pckwchar(e);
  if (w == kNoPckCode) return kFlatNoPck;
  // Every pckwchar the table reaches is below 0x3C7A; anything at or above
  // kFlatUnitLimit would be a table fault, and 0 (which only U+0000 may
  // give) marks it.
  if (w >= kFlatUnitLimit) return 0;
  return static_cast<uint16_t>(w);
}

constexpr auto flat_entry =
    flat_target_entry<uint16_t, kFlatIllegal, kFlatNoPck, flat_pck>;

template <unsigned Part>
constexpr std::array<uint16_t, kFlatPartSize> kFlatPart =
    flat_bmp_part<uint16_t, flat_entry, Part>();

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

// The array declared in pck_map.h needs a braced initializer (flat_bmp.h).
constexpr uint16_t ucs2_to_pckwchar_flat[65536] = {VOK_FLAT_BMP(kFlatPart)};

}  // namespace vok
