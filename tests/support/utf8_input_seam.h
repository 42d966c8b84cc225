// The seam of the module that reads UTF-8 a test or fuzz target is built
// for (common/path.h): the UTF-8 to PCK module, or with VOK_UTF8_TO_EUC the
// UTF-8 to EUC one, with the name of its kernel set (kernel_report.h).
#ifndef VOK_TEST_UTF8_INPUT_SEAM_H
#define VOK_TEST_UTF8_INPUT_SEAM_H

#ifdef VOK_UTF8_TO_EUC
#include "utf8_to_euc/conversion.h"
#else
#include "utf8_to_pck/conversion.h"
#endif

namespace vt::utf8_seam {

#ifdef VOK_UTF8_TO_EUC
inline constexpr auto convert = vok::utf8_to_euc::convert;
inline constexpr auto path_available = vok::utf8_to_euc::path_available;
inline constexpr const char *kKernelSet = "utf8_to_euc";
#else
inline constexpr auto convert = vok::utf8_to_pck::convert;
inline constexpr auto path_available = vok::utf8_to_pck::path_available;
inline constexpr const char *kKernelSet = "utf8_to_pck";
#endif

}  // namespace vt::utf8_seam

#endif  // VOK_TEST_UTF8_INPUT_SEAM_H
