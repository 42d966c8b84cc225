// One-shot conversion of a whole string on a private descriptor.
#include <cerrno>

#include "internal.h"

extern "C" size_t _icv_iconvstr(char *inarray, size_t *inlen, char *outarray,
                                size_t *outlen, int flags) {
  const size_t initial = *inlen;
  // Only the NUL and incomplete-input bits may be chosen here.
  void *cd = _icv_open_attr(
      flags & (ICV_STR_IGNORE_NULL | ICV_STR_REPLACE_INVALID), nullptr);
  if (cd == reinterpret_cast<void *>(-1)) return static_cast<size_t>(-1);
  static_cast<icv_state *>(cd)->string_mode = 1;

  char *in = inarray;
  size_t remaining = initial;
  char *out = outarray;
  // The caller's own output length is the loop's output count, so it is up
  // to date after every completed character, also when the loop fails.
  size_t result = _icv_iconv(cd, &in, &remaining, &out, outlen);
  char *end_of_input = nullptr;
  if (result == static_cast<size_t>(-1)) {
    if (errno == EILSEQ) {
      _icv_iconv(cd, &end_of_input, &remaining, &out, outlen);
      errno = EILSEQ;
    }
  } else if (_icv_iconv(cd, &end_of_input, &remaining, &out, outlen) ==
             static_cast<size_t>(-1)) {
    result = static_cast<size_t>(-1);
  }
  _icv_close(cd);
  *inlen += remaining - initial;
  return result;
}
