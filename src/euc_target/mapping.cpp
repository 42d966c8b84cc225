// The flat BMP -> eucwchar table of the EUC target, computed at compile
// time from the Unicode to euc16 table and the class rules of euc_map.h.
#include <array>
#include <cstdint>
#include <utility>

#include "euc_target/euc_map.h"
#include "internal.h"
#include "tables/flat_bmp.h"
#include "wchar_output/ucs2_to_euc16.h"

namespace vok {
namespace {

constexpr auto flat_entry =
    flat_target_entry<uint32_t, kFlatEucIllegal, kFlatNoEuc, euc16_to_eucwchar>;

template <unsigned Part>
constexpr std::array<uint32_t, kFlatPartSize> kFlatPart =
    flat_bmp_part<uint32_t, flat_entry, Part>();

}  // namespace

// The array declared in euc_map.h needs a braced initializer (flat_bmp.h).
constexpr uint32_t ucs2_to_eucwchar_flat[65536] = {VOK_FLAT_BMP(kFlatPart)};

// Examples, checked where the table is made.
static_assert(ucs2_to_eucwchar_flat[0x3042] == 0x30001222u, "U+3042");
static_assert(ucs2_to_eucwchar_flat[0xFF71] == 0x10000031u, "U+FF71");
static_assert(ucs2_to_eucwchar_flat[0x2116] == 0x20001171u, "U+2116");
static_assert(ucs2_to_eucwchar_flat[0xFF5E] == 0x20001137u, "U+FF5E");
static_assert(ucs2_to_eucwchar_flat[0x20AC] == kFlatNoEuc, "U+20AC");

// The kernel copies runs of ASCII as they are.
constexpr bool ascii_is_itself() {
  for (uint32_t u = 0; u < 0x80; ++u) {
    if (ucs2_to_eucwchar_flat[u] != u) return false;
  }
  return true;
}
static_assert(ascii_is_itself(), "an ASCII code point's eucwchar is itself");

}  // namespace vok
