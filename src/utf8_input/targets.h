// Everything the UTF-8 input room takes from the rest of the family, in one
// place: the mapping of the two targets (code point -> euc16 -> pckwchar or
// eucwchar, and the flat BMP tables their kernels use), the wide-character
// writer of the loop, and whether this build has the x86 vector kernels.
// Only this header names those files.
#ifndef VOK_UTF8_INPUT_TARGETS_H
#define VOK_UTF8_INPUT_TARGETS_H

#include <cstdint>

#include "module/kernels.h"  // VOK_HAVE_X86_KERNELS
#include "module/pck_map.h"
#include "utf32_input/ucs2_to_euc16.h"
#include "utf32_input/utf32_loop.h"
#include "utf32_to_euc/euc_map.h"

namespace vok::utf8_input {

using utf32_input::kQuestionMark;  // '?' in both wide-character forms
using utf32_input::kScratchSize;   // most one character's policies write
using utf32_input::kUnit;          // bytes of one output unit
using utf32_input::store_unit;
using utf32_input::write_unit;

// A target: its output unit for an euc16 code (kNoCode when it has none),
// and its flat table: `flat[u]` is the output unit of BMP code point u,
// kFlatNoCode for a legal code point without code, kFlatIllegal for the
// values that are not characters; both markers lie above every unit.
struct PckMap {
  using Entry = uint16_t;
  static constexpr uint32_t kNoCode = kNoPckCode;
  static constexpr const Entry *flat = ucs2_to_pckwchar_flat;
  static constexpr Entry kFlatNoCode = kFlatNoPck;
  static constexpr Entry kFlatIllegal = vok::kFlatIllegal;
  static uint32_t from_euc16(uint16_t e) { return euc16_to_pckwchar(e); }
};

struct EucMap {
  using Entry = uint32_t;
  static constexpr uint32_t kNoCode = kFlatNoEuc;
  static constexpr const Entry *flat = ucs2_to_eucwchar_flat;
  static constexpr Entry kFlatNoCode = kFlatNoEuc;
  static constexpr Entry kFlatIllegal = kFlatEucIllegal;
  static uint32_t from_euc16(uint16_t e) { return euc16_to_eucwchar(e); }
};

}  // namespace vok::utf8_input

#endif  // VOK_UTF8_INPUT_TARGETS_H
