// What the conversion loops of the modules that write wide characters share:
// the replacement unit and the write of one unit. A wide character is
// VOK_UNIT_BYTES bytes, least significant first, at any alignment.
#ifndef VOK_WCHAR_OUTPUT_WCHAR_OUTPUT_H
#define VOK_WCHAR_OUTPUT_WCHAR_OUTPUT_H

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "internal.h"

namespace vok::wchar_output {

// '?' in every wide-character form: the unit a character without code
// becomes, and the descriptor's replacement character (hooks.cpp).
inline constexpr uint32_t kReplacement = 0x3F;

// Writes one wide character; nothing at all when fewer than
// VOK_UNIT_BYTES bytes of room are left (errno E2BIG).
inline bool write_unit(unsigned char *&out, size_t &outleft, uint32_t v) {
  if (outleft < VOK_UNIT_BYTES) {
    errno = E2BIG;
    return false;
  }
  store_le32(out, v);
  out += VOK_UNIT_BYTES;
  outleft -= VOK_UNIT_BYTES;
  return true;
}

}  // namespace vok::wchar_output

#endif  // VOK_WCHAR_OUTPUT_WCHAR_OUTPUT_H
