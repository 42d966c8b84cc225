// Names the character a conversion stopped at, for the message: a code
// point (U+20AC) for Unicode input, the unit for the wide-character forms,
// the bytes otherwise.
#ifndef ICVCONV_CHARACTER_NAME_H
#define ICVCONV_CHARACTER_NAME_H

#include <stddef.h>

#include <string>

namespace icvconv {

// `charset`: the input encoding of the stage that stopped (canonical name
// or the system iconv's); p[0..n): its input from the character on. ""
// when nothing is there.
std::string character_name(const std::string &charset, const char *p, size_t n);

}  // namespace icvconv

#endif  // ICVCONV_CHARACTER_NAME_H
