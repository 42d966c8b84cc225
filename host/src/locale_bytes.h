// What the host must know of the locales' byte forms (PCK, eucJP) to feed
// their modules.
#ifndef ICVCONV_LOCALE_BYTES_H
#define ICVCONV_LOCALE_BYTES_H

#include <string>

namespace icvconv {

// Whether `form` names one of the locales' byte forms. Their modules report
// ill-formed input byte by byte (the byte after an illegal unit is read
// afresh), so an illegal unit there is one byte.
bool locale_bytes_form(const std::string &form);

}  // namespace icvconv

#endif  // ICVCONV_LOCALE_BYTES_H
