// The conversion loop of the modules that read the wide characters of a
// Japanese locale and write UTF-8. A module instantiates it with its
// source, a type Source with
//   Source::read           the shared reader that turns a unit into a
//                          16-bit code (__read_pckwchar, __read_eucwchar);
//   Source::decode(code)   the code point of a code the reader accepted, or
//                          kNoMapping;
//   Source::kernel(p, n)   the kernel (utf8_output/utf8_kernel.h) for runs
//                          of ordinary units on the path p, with n units
//                          of input, or null for the unit-by-unit path;
// so each module's loop is compiled with its own reader and lookup inlined.
// The loop itself is the shared wide-character one (wchar/wide_loop.h); a
// character's UTF-8 goes straight into the caller's buffer, whole or not at
// all; a legal code without a character becomes U+FFFD (counted by the
// writer once it is written) or goes to the non-identical policy with the
// unit's four bytes.
#ifndef VOK_UTF8_OUTPUT_WCHAR_TO_UTF8_H
#define VOK_UTF8_OUTPUT_WCHAR_TO_UTF8_H

#include "common/path.h"
#include "internal.h"
#include "utf8_output/utf8_kernel.h"
#include "wchar/wide_loop.h"
#include "wchar_unicode/code_point.h"

namespace vok::wchar_to_utf8 {

// What a lookup gives for a legal code without a character.
using wchar_unicode::kNoMapping;
inline constexpr uint32_t kReplacementCharacter = kUnicodeReplacement;

// The signature of the shared wide-character readers.
using Reader = wide_input::Reader;

// The output side of the shared wide-character loop (wchar/wide_loop.h)
// for a source: a code's character as UTF-8, U+FFFD for a code without
// one (counted by the writer once it is written).
template <class Source>
struct Utf8Writer : Source {
  static int put(uint16_t code, unsigned char *&out, size_t &outleft,
                 icv_state *cd) {
    const uint16_t u = Source::decode(code);
    if (u == kNoMapping) return 0;
    return write_unicode(u, &out, &outleft, cd) == -1 ? -1 : 1;
  }
  static bool put_replacement(unsigned char *&out, size_t &outleft,
                              icv_state *cd) {
    return write_unicode(kReplacementCharacter, &out, &outleft, cd) != -1;
  }
};

// The body of _icv_iconv, taking `path` through runs of ordinary units.
template <class Source>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, Path path) {
  return wide_input::convert<Utf8Writer<Source>>(cd, inbuf, inbytesleft, outbuf,
                                                 outbytesleft, path);
}

}  // namespace vok::wchar_to_utf8

#endif  // VOK_UTF8_OUTPUT_WCHAR_TO_UTF8_H
