// The error-handler suffixes of an encoding name, as iconv(1) takes them:
// NAME//TRANSLIT, NAME//IGNORE, combined (NAME//TRANSLIT//IGNORE or
// NAME//TRANSLIT,IGNORE), with ASCII case ignored; an empty suffix
// (NAME//) is allowed.
#ifndef ICVCONV_SUFFIXES_H
#define ICVCONV_SUFFIXES_H

#include <string>

namespace icvconv {

struct suffixes {
  bool translit = false, ignore = false;
};

// Splits `spec` into the name and its suffixes (`name` may be `spec`);
// false with the word that is neither in *bad.
bool split_suffixes(const std::string &spec, std::string *name, suffixes *s,
                    std::string *bad);

}  // namespace icvconv

#endif  // ICVCONV_SUFFIXES_H
