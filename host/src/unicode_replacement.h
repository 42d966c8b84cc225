// U+FFFD, the replacement character of the modules that write Unicode, as
// the pipeline's stages meet it in UTF-8 and in UTF-32 (little-endian, the
// modules' byte order).
#ifndef ICVCONV_UNICODE_REPLACEMENT_H
#define ICVCONV_UNICODE_REPLACEMENT_H

#include <stddef.h>

#include <string>

namespace icvconv {

// One replacement in UTF-8 (utf8) or UTF-32: U+FFFD, or '?' where the
// stage after the module has no code for U+FFFD.
std::string unicode_replacement(bool utf8, bool question_mark);

// Whether in[0..n) begins with U+FFFD in UTF-8.
bool starts_with_replacement(const char *in, size_t n);

// How many U+FFFD in[0..n) holds: UTF-8 when unit is 1, else whole
// little-endian UTF-32 units.
unsigned long long replacements_in(const char *in, size_t n, size_t unit);

}  // namespace icvconv

#endif  // ICVCONV_UNICODE_REPLACEMENT_H
