// The UTF-8 to EUC wide-character module: the loop of the UTF-8 input room
// with the EUC target.
#include "utf8_to_euc/conversion.h"

#include "utf8_input/kernels.h"
#include "utf8_input/utf8_loop.h"

VOK_DEFINE_MODULE(vok::utf8_to_euc,
                  ::vok::utf8_input::convert<::vok::utf8_input::EucMap>,
                  ::vok::utf8_input::path_available<::vok::utf8_input::EucMap>)
