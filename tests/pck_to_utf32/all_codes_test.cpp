// Every pckwchar value, and the values just above the range and far from
// it, through the module's exported _icv_iconv against the wchar_t-PCK to
// UTF-8 module, loaded from its own file: the same units refused, the same
// code point for every other (utf32_output_check.h); 11471 legal codes, of
// which 1676 have no mapping.
#include <gtest/gtest.h>

#include <vector>

#include "utf32_output_check.h"

namespace {

TEST(PckToUtf32AllCodes, EveryValueAsTheUtf8ModuleReadsIt) {
  std::vector<uint32_t> values;
  for (uint32_t w = 0; w <= 0x3D00; ++w) values.push_back(w);
  for (uint32_t w : {0x10041u, 0x80000041u, 0xFFFFFFFFu}) values.push_back(w);
  vt::utf32_output::expect_same_code_points_as_utf8(VOK_UTF8_MODULE, values,
                                                    11471, 1676);
}

}  // namespace
