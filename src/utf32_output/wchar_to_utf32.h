// The conversion loop of the modules that read the wide characters of a
// Japanese locale and write UTF-32: one four-byte unit per character, least
// significant byte first, no byte-order mark (the family's UTF-32 readers
// take unmarked input as little-endian). A module instantiates it with its
// source, a type Source with
//   Source::read           the shared reader that turns a unit into a
//                          16-bit code (__read_pckwchar, __read_eucwchar);
//   Source::decode(code)   the code point of a code the reader accepted, or
//                          kNoMapping (wchar_unicode/);
//   Source::kernel(p, n)   the kernel (common/run_kernel.h) for runs of
//                          ordinary units on the path p, with n units of
//                          input, or null for the unit-by-unit path.
// The loop itself is the shared wide-character one (wchar/wide_loop.h); a
// character's unit goes straight into the caller's buffer, whole or not at
// all; a legal code without a character becomes U+FFFD (counted once it is
// written) or goes to the non-identical policy with the unit's four bytes.
#ifndef VOK_UTF32_OUTPUT_WCHAR_TO_UTF32_H
#define VOK_UTF32_OUTPUT_WCHAR_TO_UTF32_H

#include <cerrno>

#include "common/path.h"
#include "internal.h"
#include "wchar/wide_loop.h"
#include "wchar_unicode/code_point.h"

namespace vok::wchar_to_utf32 {

using wchar_unicode::kNoMapping;
inline constexpr size_t kUnit = VOK_UNIT_BYTES;

// Writes the unit of the code point u; nothing when it does not fit (errno
// E2BIG). A U+FFFD is counted once written, as in every Unicode output.
inline bool write_code_point(uint32_t u, unsigned char *&out, size_t &outleft,
                             icv_state *cd) {
  if (outleft < kUnit) {
    errno = E2BIG;
    return false;
  }
  store_le32(out, u);
  out += kUnit;
  outleft -= kUnit;
  if (u == kUnicodeReplacement) ++cd->irreversible_count;
  return true;
}

// The output side of the shared wide-character loop for a source.
template <class Source>
struct Utf32Writer : Source {
  // The policies write four-byte units: a notation of each of a unit's
  // bytes is 4 * 24 bytes.
  static constexpr size_t kScratchSize = VOK_UNIT_BYTES * VOK_NOTATION_BYTES;

  static int put(uint16_t code, unsigned char *&out, size_t &outleft,
                 icv_state *cd) {
    const uint16_t u = Source::decode(code);
    if (u == kNoMapping) return 0;
    return write_code_point(u, out, outleft, cd) ? 1 : -1;
  }
  static bool put_replacement(unsigned char *&out, size_t &outleft,
                              icv_state *cd) {
    return write_code_point(kUnicodeReplacement, out, outleft, cd);
  }
};

// The body of _icv_iconv, taking `path` through runs of ordinary units.
template <class Source>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, Path path) {
  return wide_input::convert<Utf32Writer<Source>>(cd, inbuf, inbytesleft,
                                                  outbuf, outbytesleft, path);
}

}  // namespace vok::wchar_to_utf32

#endif  // VOK_UTF32_OUTPUT_WCHAR_TO_UTF32_H
