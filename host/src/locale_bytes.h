// What the host must know of the locales' byte forms (PCK, eucJP) to feed
// their modules: where a character cut by the end of a buffer begins.
#ifndef ICVCONV_LOCALE_BYTES_H
#define ICVCONV_LOCALE_BYTES_H

#include <stddef.h>

#include <string>

namespace icvconv {

// For `form` one of the locales' byte forms: true, with *cut the bytes at
// the end of p[0..n) (which starts on a character) that begin a character
// the end cuts short, 0 when none. False for any other encoding.
bool locale_cut_tail(const std::string &form, const unsigned char *p, size_t n,
                     size_t *cut);

}  // namespace icvconv

#endif  // ICVCONV_LOCALE_BYTES_H
