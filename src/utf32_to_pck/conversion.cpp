// The UTF-32 to PCK wide-character module: the loop of the UTF-32 input
// room with the PCK target.
#include "utf32_to_pck/conversion.h"

#include "pck_target/pck_target.h"
#include "utf32_input/utf32_loop.h"

VOK_DEFINE_MODULE(vok::utf32_to_pck,
                  ::vok::utf32_input::convert<::vok::PckTarget>,
                  ::vok::PckTarget::path_available)
