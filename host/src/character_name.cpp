// Character names for messages (see character_name.h).
#include "character_name.h"

#include <stdint.h>
#include <stdio.h>
#include <strings.h>

#include "explain_info.h"

namespace icvconv {
namespace {

uint32_t le32(const unsigned char *b) {
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// The code point of the UTF-8 sequence at b, or -1 when it is not one.
long utf8_at(const unsigned char *b, size_t n) {
  int len = b[0] < 0x80 ? 1 : b[0] >= 0xF0 ? 4 : b[0] >= 0xE0 ? 3 : 2;
  if (b[0] >= 0x80 && b[0] < 0xC2) return -1;
  if (static_cast<size_t>(len) > n || b[0] > 0xF4) return -1;
  long c = len == 1 ? b[0] : b[0] & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    if ((b[i] & 0xC0) != 0x80) return -1;
    c = c << 6 | (b[i] & 0x3F);
  }
  return c;
}

std::string format(const char *fmt, unsigned long v) {
  char buf[32];
  snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

std::string character_name(const std::string &charset, const char *p,
                           size_t n) {
  if (n == 0) return "";
  auto *b = reinterpret_cast<const unsigned char *>(p);
  const char *cs = charset.c_str();
  if (n >= 4 &&
      (strcasecmp(cs, "UTF-32LE") == 0 || strcasecmp(cs, "UTF-32") == 0))
    return format("U+%04lX", le32(b));
  if (n >= 4 && strcasecmp(cs, "wchar_t-PCK") == 0) {
    // With the locale's bytes of the character (its Shift_JIS code).
    const long sj = explain_sjis(le32(b));
    std::string s = format("pckwchar 0x%08lX", le32(b));
    if (sj > 0xFF)
      s += format(", PCK %02lX", static_cast<unsigned long>(sj) >> 8) +
           format(" %02lX", static_cast<unsigned long>(sj) & 0xFF);
    return s;
  }
  if (n >= 4 && strcasecmp(cs, "wchar_t-eucJP") == 0) {
    // With the locale's bytes of the character, when it has them.
    const uint32_t e = explain_euc_bytes(le32(b));
    std::string s = format("eucwchar 0x%08lX", le32(b));
    if ((e >> 24) > 1) {
      s += ", eucJP";
      for (uint32_t i = 0; i < e >> 24; ++i)
        s += format(" %02lX", (e >> (8 * i)) & 0xFF);
    }
    return s;
  }
  if (strcasecmp(cs, "UTF-8") == 0) {
    long c = utf8_at(b, n);
    if (c >= 0) return format("U+%04lX", static_cast<unsigned long>(c));
  }
  return format("byte 0x%02lX", b[0]);
}

}  // namespace icvconv
