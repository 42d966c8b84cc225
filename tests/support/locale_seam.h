// The seam of the one module of the locales' byte forms a test is built
// for (VOK_LOCALE_WAY), by one name, with the name of its kernel set
// (kernel_report.h).
#ifndef VOK_TEST_LOCALE_SEAM_H
#define VOK_TEST_LOCALE_SEAM_H

#if VOK_LOCALE_WAY == 0
#include "pck_bytes_to_wchar/conversion.h"
namespace seam = vok::pck_bytes_to_wchar;
inline constexpr const char *kKernelSet = "pck_bytes_to_wchar";
#elif VOK_LOCALE_WAY == 1
#include "pck_wchar_to_bytes/conversion.h"
namespace seam = vok::pck_wchar_to_bytes;
inline constexpr const char *kKernelSet = "pck_wchar_to_bytes";
#elif VOK_LOCALE_WAY == 2
#include "euc_bytes_to_wchar/conversion.h"
namespace seam = vok::euc_bytes_to_wchar;
inline constexpr const char *kKernelSet = "euc_bytes_to_wchar";
#else
#include "euc_wchar_to_bytes/conversion.h"
namespace seam = vok::euc_wchar_to_bytes;
inline constexpr const char *kKernelSet = "euc_wchar_to_bytes";
#endif

#endif  // VOK_TEST_LOCALE_SEAM_H
