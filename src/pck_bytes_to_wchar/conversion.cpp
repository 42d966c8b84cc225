// PCK bytes in, PCK wide characters out, with no Unicode in between: the
// loop of the byte input room with PCK's byte rule and kernels.
#include "pck_bytes_to_wchar/conversion.h"

#include "byte_input/byte_loop.h"
#include "pck_bytes/pck_bytes.h"

VOK_DEFINE_MODULE(vok::pck_bytes_to_wchar,
                  (::vok::byte_input::convert<::vok::pck_bytes::pck_char,
                                              ::vok::pck_bytes::kernel_for>),
                  ::vok::pck_bytes::path_available)
