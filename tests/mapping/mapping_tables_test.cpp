// White-box tests of the mapping stages: the Unicode -> euc16 lookup, the
// euc16 -> PCK class rules, lookuptbl and the flat BMP table.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "internal.h"
#include "pck_target/pck_map.h"
#include "vok_pckwchar.h"

namespace {

constexpr uint16_t kNoMap = 0xFFFF;

// The plain first-match scan of sjtoibmext that lookuptbl must equal.
uint16_t linear_lookuptbl(uint16_t jis212) {
  for (unsigned i = 0; i < 576; ++i) {
    // The mask clears the top bit of both bytes, so an input with either bit set finds nothing:
    // 0x7373 gives 0xFA40, but 0xF373 gives 0x3F. The first match wins, so a character held twice
    // gets its lower code.
    if ((vok::tables::sjtoibmext[i] & 0x7F7F) == jis212) {
      // A lead byte covers 192 entries, trails 0x40 to 0xFF, and the last term skips trails 0x00
      // to 0x3F of the next lead: entry 191 is 0xFAFF, entry 192 is 0xFB40.
      return static_cast<uint16_t>(0xFA40 + i + 64 * (i / 192));
    }
  }
  return 0x3F;
}

TEST(LookupTbl, EqualsLinearScanForEveryInput) {
  int found = 0;
  // The counter is wider than the 16-bit input so that the loop can end after 0xFFFF.
  for (uint32_t x = 0; x <= 0xFFFF; ++x) {
    const uint16_t want = linear_lookuptbl(static_cast<uint16_t>(x));
    ASSERT_EQ(lookuptbl(static_cast<uint16_t>(x)), want) << std::hex << x;
    found += want != 0x3F;
  }
  // 386 characters plus 0x7F7F, which meets the first empty entry (0xFA54).
  EXPECT_EQ(found, 387);
  EXPECT_EQ(lookuptbl(0x7F7F), 0xFA54);
}

TEST(Ucs2ToEuc16, EdgeCasesAndContestedCharacters) {
  struct Case {
    uint16_t u, e;
  };
  // Mostly both sides of each range's edge, and characters that share a code. The private use area
  // fills two blocks of 940 (10 rows of 94): U+E000 to U+E3AB end at 0xFEFE, U+E3AC starts again
  // at 0xF521, and U+E758 is the first past the second block.
  const Case cases[] = {
      {0x0000, 0x0000}, {0x007F, 0x007F}, {0x0080, kNoMap}, {0x005C, 0x005C},
      {0x00A5, 0x005C}, {0x007E, 0x007E}, {0x203E, 0x007E}, {0xFF61, 0x00A1},
      {0xFF9F, 0x00DF}, {0xFFA0, kNoMap}, {0x3000, 0xA1A1}, {0xE000, 0xF5A1},
      {0xE05D, 0xF5FE}, {0xE05E, 0xF6A1}, {0xE3AB, 0xFEFE}, {0xE3AC, 0xF521},
      {0xE757, 0xFE7E}, {0xE758, kNoMap}, {0xDFFF, kNoMap}, {0xFF3C, 0xA1C0},
      {0x301C, 0xA1C1}, {0xFF5E, 0xA237}, {0x2016, 0xA1C2}, {0x2225, 0xA1C2},
      {0x2015, 0xA1BD}, {0x2014, kNoMap}, {0x2212, 0xA1DD}, {0xFF0D, 0xA1DD},
      {0x00A2, 0xA1F1}, {0xFFE0, 0xA1F1}, {0x00A3, 0xA1F2}, {0xFFE1, 0xA1F2},
      {0x00AC, 0xA2CC}, {0xFFE2, 0xA2CC}, {0xFFE3, 0xA1B1}, {0xFFE5, 0xA1EF},
      {0x00A6, 0xA243}, {0xFFE4, 0xA243}, {0x00AF, 0xA234}, {0x2116, 0xA271},
      {0x2121, 0xADE4}, {0x2160, 0xADB5}, {0x2169, 0xADBE}, {0x2170, 0xF373},
      {0x2179, 0xF37C}, {0x3231, 0xADEA}, {0x2460, 0xADA1}, {0x22BF, 0xADF9},
      {0x2252, 0xA2E2}, {0xFF07, 0xF429}, {0xFF02, 0xF42A}, {0x70BB, 0xF42E},
      {0x9ED1, 0xF47E}, {0x1E00, kNoMap}, {0xD800, kNoMap}, {0xFFFE, kNoMap},
      {0xFFFF, kNoMap},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(_vok_ucs2_to_euc16(c.u), c.e) << "U+" << std::hex << c.u;
  }
}

TEST(Euc16ToPck, ClassRulesEdgeCases) {
  struct Case {
    uint16_t e;
    uint32_t w;
  };
  const Case cases[] = {
      {0x0041, 0x0041},          {0x00B1, 0x00B1},
      {0xA1A1, 0x0100},          {0xA1C1, 0x0120},
      {0xADA1, 0x0700},          {0xF4A6, 0x2A21},
      {0xF5A1, 0x2FBD},          {0xFEFE, 0x3479},
      {0xF521, 0x34BD},          {0xFE7E, 0x3979},
      {0xA271, 0x0742},          {0xF373, 0x39BD},
      {0xA243, 0x39D2},          {0xB029, 0x39E5},
      {0xF47E, 0x3BC8},          {0xA237, vok::kNoPckCode},
      {0xA234, vok::kNoPckCode}, {0xB021, vok::kNoPckCode},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(vok::euc16_to_pckwchar(c.e), c.w) << std::hex << c.e;
  }
  struct Lookup {
    uint16_t jis212, sj;
  };
  // These mirror the cases above with the top bits cleared: 0xA243 has a unit and 0x2243 is found,
  // 0xA237 has none and 0x2237 gives 0x3F. 0xA271 is the exception: it has the unit 0x0742
  // although 0x2271 is not found, so its result cannot come from this lookup.
  const Lookup lookups[] = {
      {0x7373, 0xFA40}, {0x2243, 0xFA55}, {0x3029, 0xFA68}, {0x747E, 0xFC4B},
      {0x742C, 0xFA59}, {0x2271, 0x003F}, {0x2237, 0x003F}, {0x2234, 0x003F},
      {0x3021, 0x003F}, {0xF373, 0x003F},
  };
  for (const Lookup &l : lookups) {
    EXPECT_EQ(lookuptbl(l.jis212), l.sj) << std::hex << l.jis212;
  }
}

// What the PCK stage makes of the whole Unicode table, class by class.
TEST(Euc16ToPck, ResultsOverTheUnicodeTable) {
  std::map<std::string, int> classes;
  // Distinct euc16 codes, while the classes count code points. The totals differ by 8 (15191
  // against 15183) because some characters share a code, such as U+2016 and U+2225 at 0xA1C2.
  std::set<uint16_t> codes;
  std::set<uint32_t> lead_bytes;
  uint32_t largest = 0;
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const uint16_t e = _vok_ucs2_to_euc16(static_cast<uint16_t>(u));
    if (e == kNoMap) continue;
    codes.insert(e);
    const uint32_t w = vok::euc16_to_pckwchar(e);
    ASSERT_NE(w, 0xFFFFFFFFu) << "U+" << std::hex << u;
    const unsigned row = (e >> 8) & 0x7F;
    std::string cls;
    // The top bits of the two bytes tell the class: 0x00B1 is kana, 0xA1A1 has both set, 0xF521
    // only the upper one.
    switch (e & 0x8080) {
      case 0x0000:
        cls = "ascii";
        break;
      case 0x0080:
        cls = "kana";
        break;
      case 0x8080:
        cls = "jis208";
        break;
      default:
        // Order matters: 0xA271 has a PCK code and a row below 0x75, so it would count as ibm if
        // it were not picked out first. Rows 0x75 to 0x7E are the 940 user-defined codes.
        cls = e == 0xA271            ? "numero"
              : row >= 0x75          ? "jis212-user"
              : w == vok::kNoPckCode ? "no-pck"
                                     : "ibm";
    }
    ++classes[cls];
    if (w == vok::kNoPckCode) continue;
    largest = std::max(largest, w);
    if (w >= 0x100) {
      const uint32_t sj = vok_pckwchar_to_sjis(w);
      lead_bytes.insert(sj >> 8);
      if (cls == "ibm") {
        EXPECT_TRUE(sj >= 0xFA40 && sj <= 0xFC4B) << std::hex << sj;
        // The characters at these two gaps come out at codes outside the IBM block: U+2160, for
        // one, is 0xADB5 in the first stage and so counts as jis208.
        EXPECT_FALSE(sj >= 0xFA4A && sj <= 0xFA54) << std::hex << sj;
        EXPECT_FALSE(sj >= 0xFA58 && sj <= 0xFA5B) << std::hex << sj;
      }
    }
  }
  const std::map<std::string, int> want = {
      {"ascii", 130}, {"kana", 63},  {"jis208", 7897}, {"jis212-user", 940},
      {"ibm", 374},   {"numero", 1}, {"no-pck", 5786}};
  EXPECT_EQ(classes, want);
  EXPECT_EQ(codes.size(), 15183u);
  EXPECT_EQ(largest, 0x3BC8u);
  for (uint32_t lead : {0x85u, 0x86u, 0xEBu, 0xECu, 0xEDu, 0xEEu, 0xEFu}) {
    EXPECT_EQ(lead_bytes.count(lead), 0u) << std::hex << lead;
  }
}

TEST(FlatTable, AgreesWithBothStagesForEveryBmpCodePoint) {
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const uint16_t flat = vok::ucs2_to_pckwchar_flat[u];
    // Tested before the stages are asked, since the first stage gives 0xFFFF both for these and
    // for a legal character without a code, such as U+0080. The flat table keeps the two cases
    // apart.
    if ((u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE) {
      ASSERT_EQ(flat, vok::kFlatIllegal) << "U+" << std::hex << u;
      continue;
    }
    const uint16_t e = _vok_ucs2_to_euc16(static_cast<uint16_t>(u));
    const uint32_t w =
        e == kNoMap ? vok::kNoPckCode : vok::euc16_to_pckwchar(e);
    const uint32_t want = w == vok::kNoPckCode ? vok::kFlatNoPck : w;
    ASSERT_EQ(flat, want) << "U+" << std::hex << u;
  }
}

TEST(ArithmeticTables, HalfWidthKatakanaCounterparts) {
  struct Case {
    uint8_t kana;
    uint16_t sj, euc, jis;
  };
  const Case cases[] = {
      {0xA1, 0x8142, 0xA1A3, 0x2123}, {0xA6, 0x8392, 0xA5F2, 0x2572},
      {0xB0, 0x815B, 0xA1BC, 0x213C}, {0xDE, 0x814A, 0xA1AB, 0x212B},
      {0xDF, 0x814B, 0xA1AC, 0x212C},
  };
  for (const Case &c : cases) {
    // The tables start at kana 0xA1 and run to 0xDF, 63 entries.
    const unsigned i = c.kana - 0xA1;
    EXPECT_EQ(vok::tables::halfkana2zenkakus[i], c.sj) << std::hex << +c.kana;
    EXPECT_EQ(vok::tables::halfkana2zenkakue[i], c.euc) << std::hex << +c.kana;
    EXPECT_EQ(vok::tables::halfkana2zenkakuj[i], c.jis) << std::hex << +c.kana;
  }
  // Each JIS code's Shift_JIS form goes back through sjtojis1/sjtojis2.
  for (unsigned i = 0; i < 63; ++i) {
    const uint16_t sj = vok::tables::halfkana2zenkakus[i];
    const uint16_t jis = vok::tables::halfkana2zenkakuj[i];
    const unsigned row0 = vok::tables::sjtojis1[(sj >> 8) - 0x80];
    const unsigned trail = sj & 0xFF;
    // A lead byte holds two JIS rows, and trails from 0x9F on belong to the second. For 0x8392 the
    // trail 0x92 is below that, so the row stays 0x25 and the result is 0x2572.
    const unsigned row = trail >= 0x9F ? row0 + 1 : row0;
    EXPECT_EQ(row << 8 | vok::tables::sjtojis2[trail], jis) << i;
    EXPECT_EQ(vok::tables::halfkana2zenkakue[i], jis | 0x8080) << i;
  }
}

}  // namespace
