// The conversion behind _icv_iconv of a module that reads UTF-8, with the
// way it takes through runs of ordinary characters as an argument, for the
// tests that compare the ways. Each such module defines utf8_convert for
// its own target (src/utf8_to_pck/, src/utf8_to_euc/) by VOK_UTF8_MODULE
// (utf8_input/module.h).
#ifndef VOK_UTF8_INPUT_CONVERSION_H
#define VOK_UTF8_INPUT_CONVERSION_H

#include <cstddef>

#include "internal.h"

namespace vok {

// Whether this build can take `path` on this CPU.
bool utf8_path_available(Path path);

size_t utf8_convert(icv_state *cd, char **inbuf, size_t *inbytesleft,
                    char **outbuf, size_t *outbytesleft, Path path);

}  // namespace vok

#endif  // VOK_UTF8_INPUT_CONVERSION_H
