// What each module that reads UTF-8 defines for its target's Map (one of
// utf8_input/targets.h): the conversion behind _icv_iconv with the path as
// an argument (utf8_input/conversion.h), and which paths it can take.
//
//   VOK_UTF8_MODULE(PckMap)
#ifndef VOK_UTF8_INPUT_MODULE_H
#define VOK_UTF8_INPUT_MODULE_H

#include "utf8_input/conversion.h"
#include "utf8_input/kernels.h"
#include "utf8_input/utf8_loop.h"

#define VOK_UTF8_MODULE(MAP)                                            \
  namespace vok {                                                       \
  size_t utf8_convert(icv_state *cd, char **inbuf, size_t *inbytesleft, \
                      char **outbuf, size_t *outbytesleft, Path path) { \
    return utf8_input::convert<utf8_input::MAP>(                        \
        cd, inbuf, inbytesleft, outbuf, outbytesleft,                   \
        utf8_input::kernel_for<utf8_input::MAP>(path));                 \
  }                                                                     \
  bool utf8_path_available(Path path) {                                 \
    return path == Path::kCharacters ||                                 \
           utf8_input::kernel_for<utf8_input::MAP>(path) != nullptr;    \
  }                                                                     \
  }  // namespace vok

#endif  // VOK_UTF8_INPUT_MODULE_H
