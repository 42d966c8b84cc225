/*
 * Builds the text of explain lines and appends it at s.made in the caller's buffer. The appending
 * functions are not told the buffer's size, so the caller first checks that kLineRoom bytes are
 * free. A refusal also records the stop reason and errno in the step.
 */
#include "explain_line.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace icvconv {

void put_line(step &s, char *out, std::string line) {
  line += "\n";
  if (line.size() > kLineRoom) line.resize(kLineRoom);
  memcpy(out + s.made, line.data(), line.size());
  s.made += line.size();
}

std::string byte_text(const char *p, size_t n) {
  std::string s = "bytes";
  char b[8];
  for (size_t i = 0; i < n; ++i) {
    // Without the cast, 0x8F would sign-extend to FFFFFF8F where char is signed.
    snprintf(b, sizeof b, " %02X", static_cast<unsigned char>(p[i]));
    s += b;
  }
  return s;
}

void put_refusal(step &s, char *out, std::string line, int err) {
  line += "  -> ";
  line += err == EILSEQ   ? "error: illegal input, conversion stops"
          : err == EINVAL ? "error: incomplete input, conversion stops"
                          : strerror(err);
  line += "\n";
  memcpy(out + s.made, line.data(), line.size());
  s.made += line.size();
  s.why = err == EILSEQ   ? stop::kIllegal
          : err == EINVAL ? stop::kIncomplete
                          : stop::kFailed;
  s.errnum = err;
}

}  // namespace icvconv
