// Every PCK wide character built from a valid Shift_JIS code reads back as
// that code.
#include <gtest/gtest.h>

#include "shared_layer_util.h"

namespace {

using namespace shared_test;

// Builds the one-byte and two-byte codes as wide characters, lays them end to end as four-byte
// units and reads the buffer back in one pass with a single descriptor, so a read that moved the
// cursor wrongly would also upset the codes after it.
constexpr bool valid_trail(int b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

TEST(ReadPckwchar, RoundTripsEveryBuiltCode) {
  Bytes units;
  std::vector<uint16_t> expected;
  auto add = [&](uint32_t wc, int code) {
    append_wide(units, wc);
    expected.push_back(static_cast<uint16_t>(code));
  };
  for (int b = 0x00; b <= 0x7F; ++b) add(__get_pckwchar(0, b, 0), b);
  for (int b = 0xA1; b <= 0xDF; ++b) add(__get_pckwchar(1, b, 0), b);
  size_t two_byte = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!valid_trail(trail)) continue;
      add(__get_pckwchar(2, lead, trail), lead << 8 | trail);
      ++two_byte;
    }
  }
  // 60 lead bytes (0x81-0x9F and 0xE0-0xFC) times 188 trail bytes (63 up to 0x7E, 125 from 0x80).
  ASSERT_EQ(two_byte, 11280u);

  icv_state cd = descriptor(0);
  InBuf in(units);
  OutBuf out(0);
  for (size_t i = 0; i < expected.size(); ++i) {
    uint16_t code = 0;
    ASSERT_EQ(
        __read_pckwchar(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd), 4)
        << std::hex << expected[i];
    ASSERT_EQ(code, expected[i]);
  }
  EXPECT_EQ(in.left, 0u);
}

}  // namespace
