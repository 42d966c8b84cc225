// Unicode (BMP) -> euc16, the first mapping step of every wide-character
// target (pck_target/, euc_target/), whatever Unicode form the module reads:
// the generated two-level table, looked up at compile time or run time
// alike.
#ifndef VOK_WCHAR_OUTPUT_UCS2_TO_EUC16_H
#define VOK_WCHAR_OUTPUT_UCS2_TO_EUC16_H

#include <cstdint>

#include "internal.h"
#include "tables/ucs2_to_euc16_table.h"

namespace vok {

// The euc16 code of a BMP code point; 0xFFFF means no mapping. Every index
// entry points to a block (high bytes without mappings share an all-0xFFFF
// one), so there is no null to test.
constexpr uint16_t ucs2_to_euc16(uint16_t code) {
  return tables::_vok_tbl_ucs2_to_euc16_index[code >> 8][code & 0xFFu];
}

// The entry of BMP code point u in the flat table of a target whose entry
// for an euc16 code is FromEuc16: kIllegal for the values that are not
// UTF-32 (U+D800..U+DFFF, U+FFFE, U+FFFF), kNoCode for a code point without
// euc16 code.
template <class T, T kIllegal, T kNoCode, T (*FromEuc16)(uint16_t)>
constexpr T flat_target_entry(unsigned u) {
  if (utf32_illegal(u)) return kIllegal;
  const uint16_t e = ucs2_to_euc16(static_cast<uint16_t>(u));
  if (e == 0xFFFFu) return kNoCode;
  return FromEuc16(e);
}

}  // namespace vok

#endif  // VOK_WCHAR_OUTPUT_UCS2_TO_EUC16_H
