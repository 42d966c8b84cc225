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
//
// Every unit goes through the reader, so illegal units, an incomplete tail
// and hex notation behave as the reader and the policy layer define. A
// character's UTF-8 goes straight into the caller's buffer, whole or not at
// all; a legal code without a character becomes U+FFFD (counted by the
// writer once it is written) or goes to the non-identical policy with the
// unit's four bytes.
#ifndef VOK_UTF8_OUTPUT_WCHAR_TO_UTF8_H
#define VOK_UTF8_OUTPUT_WCHAR_TO_UTF8_H

#include <cstring>

#include "common/path.h"
#include "internal.h"
#include "utf8_output/utf8_kernel.h"

namespace vok::wchar_to_utf8 {

// What a lookup gives for a legal code without a character.
inline constexpr uint16_t kNoMapping = 0xFFFF;
inline constexpr uint32_t kReplacementCharacter = kUnicodeReplacement;

// Most that the policies write for one unit: a hex notation of each of its
// bytes, one byte per character in UTF-8 (an illegal unit, or a code
// without mapping under the hex policy).
inline constexpr size_t kScratchSize = VOK_UNIT_BYTES * VOK_NOTATION_UNITS;

// The signature of the shared wide-character readers.
using Reader = ssize_t (*)(uint16_t *code, unsigned char **inbuf,
                           size_t *inbytesleft, unsigned char **outbuf,
                           size_t *outbytesleft, icv_state *cd);

// The body of _icv_iconv, taking `path` through runs of ordinary units
// (with Path::kCharacters every unit takes the reader path, which the tests
// compare against). The kernel, when the path has one, runs before each
// unit that goes through the reader. The caller's cursors are stored after
// every unit or run, so after a failure they stand at the start of the unit
// that failed.
template <class Source>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, Path path) {
  if (end_of_input(cd, inbuf)) return 0;
  LoopCall c(inbuf, inbytesleft, outbuf, outbytesleft);
  const bool stop_at_nul = stops_at_nul(cd);
  const Flags flags{(cd->behavior & CONV_RESTORE_HEX_MASK) != 0, stop_at_nul};
  const Kernel kernel = Source::kernel(path, c.inleft / kUnit);

  while (c.inleft > 0) {
    if (kernel != nullptr) {
      kernel(c.in, c.inleft, c.out, c.outleft, flags);
      c.commit();
      if (c.inleft == 0) break;
    }
    uint16_t code = 0;
    const ssize_t r = with_room<kScratchSize>(
        c.out, c.outleft, [&](unsigned char **o, size_t *ol) {
          return Source::read(&code, &c.in, &c.inleft, o, ol, cd);
        });
    if (r == -1) return static_cast<size_t>(-1);
    if (r == static_cast<ssize_t>(kUnit)) {
      // In string mode a NUL character ends the string and stays
      // unconsumed.
      if (code == 0 && stop_at_nul) return cd->irreversible_count;
      const uint16_t u = Source::decode(code);
      if (u != kNoMapping) {
        if (write_unicode(u, &c.out, &c.outleft, cd) == -1) {
          return static_cast<size_t>(-1);
        }
      } else if ((cd->behavior & CONV_NON_IDENTICAL_MASK) != 0) {
        // A legal code without a Unicode character: the policy reports the
        // unit's four bytes, which lie just before the input pointer.
        if (with_room<kScratchSize>(
                c.out, c.outleft, [&](unsigned char **o, size_t *ol) {
                  return __icv_non_identical(&c.in, o, ol, cd,
                                             static_cast<int>(kUnit));
                }) == -1) {
          return static_cast<size_t>(-1);
        }
      } else if (write_unicode(kReplacementCharacter, &c.out, &c.outleft, cd) ==
                 -1) {
        // U+FFFD is counted by the writer, only once it is written.
        return static_cast<size_t>(-1);
      }
    }
    c.commit();
  }
  return cd->irreversible_count;
}

}  // namespace vok::wchar_to_utf8

#endif  // VOK_UTF8_OUTPUT_WCHAR_TO_UTF8_H
