// The conversion loop of the modules that read the wide characters of a
// Japanese locale and write UTF-8. The modules differ only in the shared
// reader that turns a unit into a 16-bit code (__read_pckwchar,
// __read_eucwchar) and in the table that turns that code into a code point;
// both are template arguments, so each module's loop is compiled with its
// own reader and lookup inlined.
//
// Every unit goes through the reader, so illegal units, an incomplete tail
// and hex notation behave as the reader and the policy layer define. A
// character's UTF-8 goes straight into the caller's buffer, whole or not at
// all; a legal code without a character becomes U+FFFD (counted by the
// writer once it is written) or goes to the non-identical policy with the
// unit's four bytes.
#ifndef VOK_UNICODE_WCHAR_TO_UTF8_H
#define VOK_UNICODE_WCHAR_TO_UTF8_H

#include <cstring>

#include "internal.h"

namespace vok::wchar_to_utf8 {

// What a lookup gives for a legal code without a character.
inline constexpr uint16_t kNoMapping = 0xFFFF;
inline constexpr uint32_t kReplacementCharacter = 0xFFFD;
inline constexpr size_t kUnit = 4;

// Most that the policies write for one unit: four hex notations of six
// bytes (an illegal unit, or a code without mapping under the hex policy).
inline constexpr size_t kScratchSize = 4 * 6;

// The signature of the shared wide-character readers.
using Reader = ssize_t (*)(uint16_t *code, unsigned char **inbuf,
                           size_t *inbytesleft, unsigned char **outbuf,
                           size_t *outbytesleft, icv_state *cd);

// A module's fast path for runs of ordinary units: converts the units at
// the cursors that need neither the reader's policies nor a lookup miss,
// with the same results as the unit-by-unit path, moves the cursors over
// them and stops before the first unit that needs that path (or whose
// character does not fit). Its flags: a restore bit is set; a NUL unit ends
// the string.
using FastRun = void (*)(unsigned char *&in, size_t &inleft,
                         unsigned char *&out, size_t &outleft, bool restore,
                         bool stop_at_nul);

// The body of _icv_iconv. Read is the shared reader; Decode(code) gives the
// code point of a code the reader accepted, or kNoMapping; Fast, when the
// module has one, runs before each unit that goes through the reader (with
// fast false every unit takes the reader path, which the tests compare
// against). The caller's cursors are stored after every unit or run, so
// after a failure they stand at the start of the unit that failed.
template <Reader Read, uint16_t (*Decode)(uint16_t), FastRun Fast = nullptr>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, bool fast = true) {
  if (inbuf == nullptr || *inbuf == nullptr) {
    // End of input: the output has no shift state, so a reset writes
    // nothing.
    _icv_reset_unicode(cd);
    return 0;
  }
  auto *in = reinterpret_cast<unsigned char *>(*inbuf);
  size_t inleft = *inbytesleft;
  auto *out = reinterpret_cast<unsigned char *>(*outbuf);
  size_t outleft = *outbytesleft;
  const bool stop_at_nul =
      cd->string_mode == 1 && (cd->behavior & CONV_IGNORE_NULL) == 0;
  const bool restore = (cd->behavior & CONV_RESTORE_HEX_MASK) != 0;

  while (inleft > 0) {
    if constexpr (Fast != nullptr) {
      if (fast) {
        Fast(in, inleft, out, outleft, restore, stop_at_nul);
        *inbuf = reinterpret_cast<char *>(in);
        *inbytesleft = inleft;
        *outbuf = reinterpret_cast<char *>(out);
        *outbytesleft = outleft;
        if (inleft == 0) break;
      }
    }
    uint16_t code = 0;
    const ssize_t r = with_room<kScratchSize>(
        out, outleft, [&](unsigned char **o, size_t *ol) {
          return Read(&code, &in, &inleft, o, ol, cd);
        });
    if (r == -1) return static_cast<size_t>(-1);
    if (r == static_cast<ssize_t>(kUnit)) {
      // In string mode a NUL character ends the string and stays
      // unconsumed.
      if (code == 0 && stop_at_nul) return cd->irreversible_count;
      const uint16_t u = Decode(code);
      if (u != kNoMapping) {
        if (write_unicode(u, &out, &outleft, cd) == -1) {
          return static_cast<size_t>(-1);
        }
      } else if ((cd->behavior & CONV_NON_IDENTICAL_MASK) != 0) {
        // A legal code without a Unicode character: the policy reports the
        // unit's four bytes, which lie just before the input pointer.
        if (with_room<kScratchSize>(
                out, outleft, [&](unsigned char **o, size_t *ol) {
                  return __icv_non_identical(&in, o, ol, cd,
                                             static_cast<int>(kUnit));
                }) == -1) {
          return static_cast<size_t>(-1);
        }
      } else if (write_unicode(kReplacementCharacter, &out, &outleft, cd) ==
                 -1) {
        // U+FFFD is counted by the writer, only once it is written.
        return static_cast<size_t>(-1);
      }
    }
    *inbuf = reinterpret_cast<char *>(in);
    *inbytesleft = inleft;
    *outbuf = reinterpret_cast<char *>(out);
    *outbytesleft = outleft;
  }
  return cd->irreversible_count;
}

}  // namespace vok::wchar_to_utf8

#endif  // VOK_UNICODE_WCHAR_TO_UTF8_H
