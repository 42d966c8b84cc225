// PCK wide characters in, PCK bytes out: every unit through
// __read_pckwchar, whose code is the Shift_JIS code (the inverse of the
// arithmetic of vok_pckwchar.h), written as its one or two bytes
// (pck_bytes/pck_encoder.h). Every legal unit has its bytes, so nothing is
// non-identical here; the loop (wchar/wide_loop.h,
// byte_output/byte_writer.h) does the rest.
#include "pck_wchar_to_bytes/conversion.h"

#include "byte_output/byte_writer.h"
#include "pck_bytes/pck_encoder.h"
#include "wchar/wide_loop.h"

namespace {

using PckWriter =
    vok::byte_output::ByteWriter<__read_pckwchar, vok::pck_bytes::sjis_bytes,
                                 vok::pck_bytes::encode_kernel_for>;

}  // namespace

VOK_DEFINE_MODULE(vok::pck_wchar_to_bytes,
                  ::vok::wide_input::convert<PckWriter>,
                  ::vok::pck_bytes::encode_path_available)
