// Every legal eucwchar of code sets 0 to 3 (18022 units, built with the
// exported __get_eucwchar) through the module's exported _icv_iconv, checked
// against the inverse of the Unicode to euc16 table and against glibc's
// EUC-JP decoder, whose differences are listed and explained in
// eucjp_reference_differences.txt; a sample of illegal units against the
// reader's rules; and one stream of every legal unit.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "reference_differences.h"
#include "system_iconv.h"
#include "tables/ucs2_to_euc16_table.h"
#include "test_util.h"
#include "utf8_output_check.h"

namespace {

using vt::Bytes;

constexpr uint32_t kNone = 0xFFFFFFFFu;  // no character

using vt::utf8_output::utf8_to_cp;  // all ones, kNone, for no character

// A legal unit, its euc16 code by the reader's rules and its EUC-JP bytes.
struct Unit {
  uint32_t w;
  uint16_t euc16;
  Bytes eucjp;
};

// Whether the reader gives this euc16 code for some legal unit.
bool legal_euc16(uint16_t e) {
  const unsigned hi = e >> 8, lo = e & 0xFF;
  if (hi == 0) return lo < 0x80 || (lo >= 0xA1 && lo <= 0xFE);
  if (hi == 0x10) return lo >= 0x80;
  return hi >= 0xA1 && hi <= 0xFE &&
         ((lo >= 0xA1 && lo <= 0xFE) || (lo >= 0x21 && lo <= 0x7E));
}

std::vector<Unit> legal_units() {
  std::vector<Unit> units;
  for (int b = 0; b <= 0xFF; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    units.push_back({__get_eucwchar(0, b, 0),
                     static_cast<uint16_t>(b < 0x80 ? b : 0x1000 + b),
                     {byte}});
  }
  for (int c = 0xA1; c <= 0xFE; ++c) {
    units.push_back({__get_eucwchar(2, c, 0),
                     static_cast<uint16_t>(c),
                     {0x8E, static_cast<unsigned char>(c)}});
  }
  for (int b = 0xA1; b <= 0xFE; ++b) {
    for (int c = 0xA1; c <= 0xFE; ++c) {
      const auto hi = static_cast<unsigned char>(b);
      const auto lo = static_cast<unsigned char>(c);
      units.push_back({__get_eucwchar(1, b, c),
                       static_cast<uint16_t>(b << 8 | c),
                       {hi, lo}});
      units.push_back({__get_eucwchar(3, b, c),
                       static_cast<uint16_t>(b << 8 | (c & 0x7F)),
                       {0x8F, hi, lo}});
    }
  }
  return units;
}

// What one unit gives through the module: the code point written (U+FFFD
// for no mapping) and the count.
struct Decoded {
  uint32_t cp = kNone;
  size_t count = 0;
};

Decoded decode_unit(uint32_t w) {
  vt::Descriptor cd;
  const vt::Call c = vt::iconv_call(cd.get(), vt::le32({w}), 8);
  Decoded d;
  if (c.result == vt::kFail || c.consumed != 4) return d;
  d.cp = utf8_to_cp(c.out);
  d.count = c.result;
  return d;
}

// The inverse of the Unicode to euc16 table: each code's source, and for a
// code with two sources the JIS character.
std::map<uint16_t, uint32_t> expected_decoding() {
  const std::map<uint16_t, uint32_t> picks = {
      {0x005C, 0x005C}, {0x007E, 0x007E}, {0xA1C2, 0x2016}, {0xA1DD, 0x2212},
      {0xA1F1, 0x00A2}, {0xA1F2, 0x00A3}, {0xA2CC, 0x00AC}, {0xA243, 0x00A6}};
  std::map<uint16_t, std::vector<uint32_t>> sources;
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const uint16_t e =
        vok::tables::_vok_tbl_ucs2_to_euc16_index[u >> 8][u & 0xFF];
    if (e != 0xFFFF) sources[e].push_back(u);
  }
  std::map<uint16_t, uint32_t> out;
  for (const auto &[e, us] : sources) {
    if (us.size() == 1) {
      out[e] = us[0];
    } else {
      EXPECT_EQ(us.size(), 2u) << std::hex << e;
      EXPECT_TRUE(picks.count(e)) << "two sources for 0x" << std::hex << e;
      if (picks.count(e)) out[e] = picks.at(e);
    }
  }
  return out;
}

// glibc's EUC-JP reading of the bytes: one code point, or kNone.
uint32_t glibc_eucjp(iconv_t cd, const Bytes &in) {
  return vt::one_code_point(vt::system_iconv(cd, in), kNone);
}

// One difference: the module's and glibc's reading of a code. The module's
// is "table" (the table's character, which is checked separately) or "none";
// glibc's is a code point U+XXXX, "byte" for the code point of a single
// byte's value, or "none".
struct Difference {
  std::string ours, glibc;
};

std::string show(uint32_t cp) {
  if (cp == kNone) return "none";
  char buf[12];
  std::snprintf(buf, sizeof buf, "U+%04X", cp);
  return buf;
}

// Lines: euc16 code or block (0xXXXX or 0xXXXX..0xYYYY), the module's
// reading, glibc's reading, the reason.
std::map<uint16_t, Difference> load_differences() {
  std::map<uint16_t, Difference> out;
  for (const vt::ListedDifference &d :
       vt::read_differences(VOK_REFERENCE_DIFFERENCES, "0x")) {
    // A range is a block: every code whose high byte and low byte lie
    // between those of its ends.
    for (uint32_t hi = d.first >> 8; hi <= d.last >> 8; ++hi) {
      for (uint32_t lo = d.first & 0xFF; lo <= (d.last & 0xFF); ++lo) {
        const auto e = static_cast<uint16_t>(hi << 8 | lo);
        EXPECT_TRUE(legal_euc16(e)) << "0x" << std::hex << e << " listed";
        EXPECT_TRUE(out.emplace(e, Difference{d.ours, d.reference}).second)
            << "0x" << std::hex << e << " listed twice";
      }
    }
  }
  return out;
}

TEST(EucToUtf8AllCodes, EveryLegalUnitAgainstTheTableAndGlibc) {
  const std::map<uint16_t, uint32_t> expected = expected_decoding();
  ASSERT_EQ(expected.size(), 15183u);
  const std::map<uint16_t, Difference> listed = load_differences();
  iconv_t ref = iconv_open("UTF-32LE", "EUC-JP");
  ASSERT_NE(ref, reinterpret_cast<iconv_t>(-1));

  const std::vector<Unit> units = legal_units();
  ASSERT_EQ(units.size(), 18022u);
  for (const Unit &u : units) ASSERT_TRUE(legal_euc16(u.euc16)) << u.euc16;
  size_t decoded = 0, unmapped = 0;
  std::map<uint16_t, Difference> found;
  for (const Unit &u : units) {
    SCOPED_TRACE(testing::Message() << "eucwchar 0x" << std::hex << u.w);
    const Decoded d = decode_unit(u.w);
    const auto want = expected.find(u.euc16);
    uint32_t ours = kNone;
    if (want != expected.end()) {
      ++decoded;
      EXPECT_EQ(d.cp, want->second);
      EXPECT_EQ(d.count, 0u);
      ours = d.cp;
    } else {
      ++unmapped;
      EXPECT_EQ(d.cp, 0xFFFDu);
      EXPECT_EQ(d.count, 1u);
    }
    const uint32_t glibc = glibc_eucjp(ref, u.eucjp);
    if (glibc == ours) continue;
    // Readings of whole ranges are named by what they are.
    const bool from_table = ours != kNone;
    const bool byte_value =
        glibc != kNone && u.eucjp.size() == 1 && glibc == u.eucjp[0];
    found[u.euc16] = {from_table ? "table" : "none",
                      byte_value ? "byte" : show(glibc)};
  }
  iconv_close(ref);
  EXPECT_EQ(decoded, 15183u);
  EXPECT_EQ(unmapped, 2839u);
  for (const auto &[e, diff] : found) {
    const auto l = listed.find(e);
    EXPECT_TRUE(l != listed.end() && l->second.ours == diff.ours &&
                l->second.glibc == diff.glibc)
        << "unlisted difference at euc16 0x" << std::hex << e << ": "
        << diff.ours << " " << diff.glibc;
  }
  for (const auto &[e, diff] : listed) {
    EXPECT_TRUE(found.count(e))
        << "listed difference at euc16 0x" << std::hex << e << " not seen";
  }
}

// The reader's rules: which units are legal. Bits 21 to 27, 30 and 31 are
// not examined.
bool legal_by_rules(uint32_t w) {
  const uint32_t a = (w >> 14) & 0x7F, b = (w >> 7) & 0x7F, c = w & 0x7F;
  const auto g = [](uint32_t v) { return v >= 0x21 && v <= 0x7E; };
  switch (w & 0x30000000u) {
    case 0:
      return (a == 0 && b == 0) || (w >= 0x80 && w <= 0xFF);
    case 0x10000000u:
      return a == 0 && b == 0 && g(c);
    default:
      return a == 0 && g(b) && g(c);
  }
}

// Units with every tag and field pattern, and a spread over all 2^32: the
// illegal ones fail with EILSEQ and consume nothing, the legal ones read as
// the unit with the unexamined bits cleared.
TEST(EucToUtf8AllCodes, IllegalUnitsAreRefused) {
  std::vector<uint32_t> sample = {0x100,      0xFFFFFFFF, 0x30000000,
                                  0x30001020, 0x3000107F, 0x30004000 | 0x10A1,
                                  0x10000000, 0x1000007F, 0x100000A1,
                                  0x20000000, 0x20003F80, 0x20001021};
  uint32_t x = 0x12345678;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1664525u + 1013904223u;  // a full-period sequence
    sample.push_back(x);
  }
  size_t illegal = 0;
  for (uint32_t w : sample) {
    vt::Descriptor cd;
    const vt::Call c = vt::iconv_call(cd.get(), vt::le32({w}), 8);
    if (!legal_by_rules(w)) {
      ++illegal;
      ASSERT_EQ(c.result, vt::kFail) << std::hex << w;
      ASSERT_EQ(c.err, EILSEQ) << std::hex << w;
      ASSERT_EQ(c.consumed, 0u) << std::hex << w;
      continue;
    }
    const uint32_t clean = w & 0x301FFFFFu;
    vt::Descriptor cd2;
    const vt::Call d = vt::iconv_call(cd2.get(), vt::le32({clean}), 8);
    ASSERT_EQ(c.consumed, 4u) << std::hex << w;
    ASSERT_EQ(c.out, d.out) << std::hex << w;
  }
  EXPECT_GT(illegal, sample.size() / 2);
}

// One stream of every legal unit (utf8_output_check.h).
TEST(EucToUtf8AllCodes, OneStreamOfEveryLegalUnit) {
  std::vector<uint32_t> units;
  for (const Unit &u : legal_units()) units.push_back(u.w);
  vt::utf8_output::expect_one_stream_of_every_legal_unit(units, 18022, 2839);
}

}  // namespace
