// Every unit whose fields could make a legal eucwchar, and some that cannot,
// through the module's exported _icv_iconv against the wchar_t-eucJP to
// UTF-8 module, loaded from its own file: the same units refused, the same
// code point for every other (utf32_output_check.h); 18022 legal units, of
// which 2839 have no mapping.
#include <gtest/gtest.h>

#include <vector>

#include "utf32_output_check.h"

namespace {

TEST(EucToUtf32AllCodes, EveryUnitAsTheUtf8ModuleReadsIt) {
  std::vector<uint32_t> units;
  for (uint32_t u = 0; u <= 0xFF; ++u) units.push_back(u);
  for (uint32_t c = 0; c <= 0x7F; ++c) units.push_back(0x10000000u | c);
  for (uint32_t tag : {0x20000000u, 0x30000000u}) {
    for (uint32_t bc = 0; bc <= 0x3FFF; ++bc) units.push_back(tag | bc);
  }
  for (uint32_t w : {0x100u, 0x1000007Fu, 0x30005222u, 0xFFFFFFFFu}) {
    units.push_back(w);
  }
  vt::utf32_output::expect_same_code_points_as_utf8(VOK_UTF8_MODULE, units,
                                                    18022, 2839);
}

}  // namespace
