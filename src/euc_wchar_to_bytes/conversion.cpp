// EUC wide characters in, EUC-JP bytes out: every unit through
// __read_eucwchar, whose euc16 code is written as the bytes of its code set
// (wchar/euc_bytes.h). A code-set-0 unit 0x8E, 0x8F or 0xA0-0xFF has no
// byte form (a byte stream would read it back as a lead byte or an illegal
// byte): it becomes '?' and is counted, or goes to the non-identical
// policy with its four bytes. The loop (wchar/wide_loop.h,
// byte_output/byte_writer.h) does the rest; the fast path's table and
// kernels are in euc_bytes/euc_encoder.h.
#include "euc_wchar_to_bytes/conversion.h"

#include "byte_output/byte_writer.h"
#include "euc_bytes/euc_encoder.h"
#include "wchar/wide_loop.h"

namespace {

using EucWriter =
    vok::byte_output::ByteWriter<__read_eucwchar, vok::euc16_to_euc_bytes,
                                 vok::euc_bytes::encode_kernel_for>;

}  // namespace

VOK_DEFINE_MODULE(vok::euc_wchar_to_bytes,
                  ::vok::wide_input::convert<EucWriter>,
                  ::vok::euc_bytes::encode_path_available)
