// U+FFFD in the pipeline's Unicode streams (see unicode_replacement.h).
#include "unicode_replacement.h"

#include <string.h>

namespace icvconv {
namespace {

// Builds and counts U+FFFD as fixed byte patterns, so counting compares bytes and decodes nothing.
const char kUtf8[] = "\xEF\xBF\xBD";
const char kUtf32[] = "\xFD\xFF\x00\x00";

}  // namespace

std::string unicode_replacement(bool utf8, bool question_mark) {
  if (utf8) return question_mark ? "?" : kUtf8;
  // The explicit length keeps the zero bytes of the unit, where a plain C string would end.
  return question_mark ? std::string("?\0\0\0", 4) : std::string(kUtf32, 4);
}

bool starts_with_replacement(const char *in, size_t n) {
  return n >= 3 && memcmp(in, kUtf8, 3) == 0;
}

unsigned long long replacements_in(const char *in, size_t n, size_t unit) {
  unsigned long long k = 0;
  if (unit == 4) {
    for (size_t i = 0; i + 4 <= n; i += 4)
      if (memcmp(in + i, kUtf32, 4) == 0) ++k;
    return k;
  }
  const char *end = in + n;
  for (const char *p = in; end - p >= 3;) {
    // The last two bytes are not searched, as no three-byte match can start there: with 3 bytes
    // left, only the first is.
    const void *q = memchr(p, kUtf8[0], static_cast<size_t>(end - p - 2));
    if (!q) break;
    p = static_cast<const char *>(q);
    if (starts_with_replacement(p, static_cast<size_t>(end - p))) {
      ++k;
      p += 3;
    } else {
      ++p;
    }
  }
  return k;
}

}  // namespace icvconv
