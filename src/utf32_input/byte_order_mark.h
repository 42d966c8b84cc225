// The byte-order rule of UTF-32 input, which the reader and the loop's fast
// path both apply to the first unit after a reset: a mark is consumed and
// settles the order; any other first unit is an ordinary one, read
// little-endian unless a mark said otherwise.
#ifndef VOK_UTF32_INPUT_BYTE_ORDER_MARK_H
#define VOK_UTF32_INPUT_BYTE_ORDER_MARK_H

#include "internal.h"

namespace vok::utf32_input {

inline constexpr int kNoMark = -1;

// What the unit at p says about the byte order: 1 for the little-endian mark
// (FF FE 00 00), 0 for the big-endian one (00 00 FE FF), kNoMark for any
// other unit. The result is what cd->little_endian becomes.
constexpr int byte_order_mark(const unsigned char *p) {
  const uint32_t first = load_be32(p);
  if (first == 0xFFFE0000u) return 1;
  if (first == 0x0000FEFFu) return 0;
  return kNoMark;
}

}  // namespace vok::utf32_input

#endif  // VOK_UTF32_INPUT_BYTE_ORDER_MARK_H
