// EUC-JP bytes in, EUC wide characters out, with no Unicode in between: the
// loop of the byte input room with EUC-JP's byte rule and kernels
// (euc_bytes/euc_decoder.h).
#include "euc_bytes_to_wchar/conversion.h"

#include "byte_input/byte_loop.h"
#include "euc_bytes/euc_decoder.h"

VOK_DEFINE_MODULE(vok::euc_bytes_to_wchar,
                  (::vok::byte_input::convert<::vok::euc_bytes::euc_char,
                                              ::vok::euc_bytes::kernel_for>),
                  ::vok::euc_bytes::path_available)
