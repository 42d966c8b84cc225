// __get_pckwchar through the built shared object.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "vok_iconv.h"

namespace {

TEST(GetPckwchar, EdgeCases) {
  struct Case {
    unsigned type;
    int b1, b2;
    uint32_t w;
  };
  // Expected two-byte values place lead rows 0x100 apart and add the trail minus 0x40: 0x87 0x82
  // gives 0x0700 + 0x42 = 0x0742. Lead 0xE0 starts at 0x1FBD, right after 0x9F 0xFC. Only the low
  // byte of an argument counts, so -0x7F reads as 0x81.
  const Case cases[] = {
      {0, 0x41, 0, 0x41},          {1, 0xB1, 0, 0xB1},
      {0, 0x141, 0x99, 0x41},      {1, 0x3F, 0, 0x3F},
      {2, 0x81, 0x40, 0x0100},     {5, 0x81, 0x40, 0x0100},
      {2, 0x9F, 0xFC, 0x1FBC},     {2, 0xE0, 0x40, 0x1FBD},
      {2, 0xFC, 0xFC, 0x3C79},     {2, 0x87, 0x82, 0x0742},
      {2, 0xFA, 0x40, 0x39BD},     {2, 0xFC, 0x4B, 0x3BC8},
      {2, 0xF0, 0x40, 0x2FBD},     {2, 0xF9, 0xFC, 0x3979},
      {2, 0x81, 0x7F, 0x013F},     {2, 0x181, 0x240, 0x0100},
      {2, -0x7F, 0x40, 0x0100},    {2, 0x81, 0x3F, 0xFFFFFFFF},
      {2, 0xA0, 0x40, 0xFFFFFFFF}, {2, 0xFC, 0xFD, 0xFFFFFFFF},
      {2, 0xDF, 0xFF, 0xFFFFFFFF}, {2, 0x00, 0x41, 0xFFFFFFFF},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(__get_pckwchar(c.type, c.b1, c.b2), c.w)
        << c.type << " " << std::hex << c.b1 << " " << c.b2;
  }
}

// The valid two-byte codes fill 0x0100..0x3C79 with distinct values.
TEST(GetPckwchar, ValidTwoByteCodesAreDistinctAndAboveSingleBytes) {
  std::set<uint32_t> seen;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // These leads yield 0xFFFFFFFF, which would fail the upper bound below.
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      // 0x7F is not refused (0x81 0x7F gives 0x013F), so the loop itself must leave it out of the
      // count.
      if (trail == 0x7F) continue;
      const uint32_t w = __get_pckwchar(2, lead, trail);
      ASSERT_GE(w, 0x0100u) << std::hex << lead << trail;
      ASSERT_LE(w, 0x3C79u) << std::hex << lead << trail;
      seen.insert(w);
    }
  }
  // 60 leads times 188 trails; two codes sharing a value would shrink the set.
  EXPECT_EQ(seen.size(), 11280u);
}

}  // namespace
