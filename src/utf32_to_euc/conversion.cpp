// The UTF-32 to EUC wide-character module: the loop of the UTF-32 input
// room with the EUC target.
#include "utf32_to_euc/conversion.h"

#include "euc_target/euc_target.h"
#include "utf32_input/utf32_loop.h"

VOK_DEFINE_MODULE(vok::utf32_to_euc,
                  ::vok::utf32_input::convert<::vok::EucTarget>,
                  ::vok::EucTarget::path_available)
