// What the modules that read wide characters and write Unicode share about
// the code points their reverse tables give (pck_unicode.h, euc_unicode.h):
// the mark of a legal code without a character, and which code points a
// fast path may write without the unit-by-unit path.
#ifndef VOK_WCHAR_UNICODE_CODE_POINT_H
#define VOK_WCHAR_UNICODE_CODE_POINT_H

#include <cstdint>

#include "internal.h"

namespace vok::wchar_unicode {

// What a reverse table gives for a legal code without a character.
inline constexpr uint16_t kNoMapping = 0xFFFF;

// Whether a fast path may write u as it is: a character that is neither
// U+FFFD (every one written is counted) nor a surrogate (no character).
constexpr bool plain_code_point(uint16_t u) {
  return u != kNoMapping && u != kUnicodeReplacement &&
         !(u >= 0xD800u && u <= 0xDFFFu);
}

}  // namespace vok::wchar_unicode

#endif  // VOK_WCHAR_UNICODE_CODE_POINT_H
