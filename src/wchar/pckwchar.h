// The PCK wide character (pckwchar) of a PCK code, by its type: the builder
// behind the exported __get_pckwchar and the PCK target's mapping.
// constexpr, so the exported builder and the compile-time tables share one
// definition (the value layout itself is in include/vok_pckwchar.h).
#ifndef VOK_WCHAR_PCKWCHAR_H
#define VOK_WCHAR_PCKWCHAR_H

#include <cstdint>

#include "vok_pckwchar.h"

namespace vok {

// Types 0 (ASCII) and 1 (half-width katakana) take the low byte of b1 and
// ignore b2; any other type joins the low bytes of b1 (lead) and b2 (trail)
// into a two-byte code. Two-byte codes outside 0x8140..0x9FFC and
// 0xE040..0xFCFC give all ones; the trail byte itself is not validated.
constexpr uint32_t pckwchar(unsigned type, int b1, int b2) {
  const uint32_t lead = static_cast<uint32_t>(b1) & 0xFFu;
  if (type == 0 || type == 1) return lead;
  return vok_sjis2_to_pckwchar((lead << 8) |
                               (static_cast<uint32_t>(b2) & 0xFFu));
}

}  // namespace vok

#endif  // VOK_WCHAR_PCKWCHAR_H
