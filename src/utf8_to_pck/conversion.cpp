// The UTF-8 to PCK wide-character module: the loop of the UTF-8 input room
// with the PCK target.
#include "utf8_to_pck/conversion.h"

#include "utf8_input/kernels.h"
#include "utf8_input/utf8_loop.h"

VOK_DEFINE_MODULE(vok::utf8_to_pck,
                  ::vok::utf8_input::convert<::vok::utf8_input::PckMap>,
                  ::vok::utf8_input::path_available<::vok::utf8_input::PckMap>)
