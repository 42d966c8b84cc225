// The C library's iconv(3) as a reference for one character: a call from
// the initial state on a few bytes, and the code point of UTF-32LE output.
#ifndef VOK_TEST_SYSTEM_ICONV_H
#define VOK_TEST_SYSTEM_ICONV_H

#include <iconv.h>

#include <cstdint>

#include "test_util.h"

namespace vt {

// What `cd` makes of `in` (at most 8 bytes of output), or nothing when the
// call fails.
inline Bytes system_iconv(iconv_t cd, Bytes in) {
  unsigned char out[8];
  char *ip = reinterpret_cast<char *>(in.data());
  size_t il = in.size();
  char *op = reinterpret_cast<char *>(out);
  size_t ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return {};
  return Bytes(out, out + (sizeof out - ol));
}

// The one code point of UTF-32LE output, or `none` for any other length.
inline uint32_t one_code_point(const Bytes &utf32le, uint32_t none) {
  if (utf32le.size() != 4) return none;
  return static_cast<uint32_t>(utf32le[0] | utf32le[1] << 8 | utf32le[2] << 16 |
                               utf32le[3] << 24);
}

}  // namespace vt

#endif  // VOK_TEST_SYSTEM_ICONV_H
