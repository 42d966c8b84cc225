// The flat BMP -> eucwchar table: every one of the 65536 entries against the
// Unicode to euc16 table and the exported __get_eucwchar, by the euc16
// class; the counts; and the examples of the EUC forward conversion.
#include <gtest/gtest.h>

#include <cstdint>

#include "euc_target/euc_map.h"
#include "internal.h"
#include "pck_target/pck_map.h"
#include "vok_iconv.h"

namespace {

// The eucwchar of an euc16 code through the exported builder: the code set
// by the class, the code's bytes as EUC-JP bytes.
uint32_t by_get_eucwchar(uint16_t e) {
  const int hi = e >> 8, lo = e & 0xFF;
  if (e <= 0x7F) return __get_eucwchar(0, lo, 0);
  if (e >= 0xA1 && e <= 0xDF) return __get_eucwchar(2, lo, 0);
  EXPECT_GE(hi, 0xA1) << std::hex << e;
  EXPECT_LE(hi, 0xFE) << std::hex << e;
  if (lo >= 0xA1 && lo <= 0xFE) return __get_eucwchar(1, hi, lo);
  EXPECT_GE(lo, 0x21) << std::hex << e;
  EXPECT_LE(lo, 0x7E) << std::hex << e;
  return __get_eucwchar(3, hi, lo | 0x80);
}

TEST(Ucs2ToEucwcharFlat, EveryBmpValue) {
  size_t coded = 0, none = 0, illegal = 0;
  size_t per_set[4] = {};
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << u);
    const uint32_t got = vok::ucs2_to_eucwchar_flat[u];
    if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF) {
      ++illegal;
      EXPECT_EQ(got, vok::kFlatEucIllegal);
      continue;
    }
    const uint16_t e = vok::ucs2_to_euc16(static_cast<uint16_t>(u));
    if (e == 0xFFFF) {
      ++none;
      EXPECT_EQ(got, vok::kFlatNoEuc);
      continue;
    }
    ++coded;
    EXPECT_EQ(got, by_get_eucwchar(e));
    // Every value is a legal unit of its code set, as the EUC reader sees.
    ++per_set[got <= 0x7F                          ? 0
              : (got & 0x30000000u) == 0x30000000u ? 1
              : (got & 0x30000000u) == 0x10000000u ? 2
                                                   : 3];
  }
  EXPECT_EQ(illegal, 2050u);
  EXPECT_EQ(coded, 15191u);
  EXPECT_EQ(none, 65536u - 2050u - 15191u);
  // Code set 0: ASCII and the two JIS X 0201 Roman second sources; 2: the
  // half-width katakana; 1: JIS X 0208 with its second sources, NEC row 13
  // and the user rows; 3: JIS X 0212 with its second source, the IBM rows
  // and the user rows.
  EXPECT_EQ(per_set[0], 130u);
  EXPECT_EQ(per_set[2], 63u);
  EXPECT_EQ(per_set[1], 6884u + 73u + 940u);
  EXPECT_EQ(per_set[3], 6068u + 93u + 940u);
}

TEST(Ucs2ToEucwcharFlat, Examples) {
  const struct {
    uint32_t u, w;
  } cases[] = {
      {0x0000, 0x00000000},           {0x0041, 0x00000041},
      {0x00A5, 0x0000005C},           {0x203E, 0x0000007E},
      {0x3042, 0x30001222},           {0xFF71, 0x10000031},
      {0xFF9F, 0x1000005F},           {0x2116, 0x20001171},
      {0xFF5E, 0x20001137},           {0x301C, 0x300010C1},
      {0x2460, 0x300016A1},           {0x2170, 0x200039F3},
      {0x9ED1, 0x20003A7E},           {0xE000, 0x30003AA1},
      {0xE3AB, 0x30003F7E},           {0xE3AC, 0x20003AA1},
      {0xE757, 0x20003F7E},           {0x20AC, vok::kFlatNoEuc},
      {0x0080, vok::kFlatNoEuc},      {0xE758, vok::kFlatNoEuc},
      {0x2014, vok::kFlatNoEuc},      {0xD800, vok::kFlatEucIllegal},
      {0xFFFE, vok::kFlatEucIllegal},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(vok::ucs2_to_eucwchar_flat[c.u], c.w) << std::hex << c.u;
  }
}

}  // namespace
