// Text round trips into EUC wide characters and back through the module:
// every code point that the forward table maps, and real text (the sample
// file and a passage of prose) encoded by glibc's EUC-JP, each character's
// bytes turned into an eucwchar by the exported __get_eucwchar (by the
// forward table where glibc has no code). The result equals the text except
// for the one-way characters, the second sources of a shared code, which
// come back as the JIS character, and the characters above U+FFFF, which
// have no EUC code.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "euc_target/euc_map.h"
#include "system_iconv.h"
#include "test_util.h"

namespace {

using vt::Bytes;

// Second source -> the character its code decodes to.
const std::map<uint32_t, uint32_t> kOneWay = {
    {0x00A5, 0x005C}, {0x203E, 0x007E}, {0x2225, 0x2016}, {0xFF0D, 0x2212},
    {0xFFE0, 0x00A2}, {0xFFE1, 0x00A3}, {0xFFE2, 0x00AC}, {0xFFE4, 0x00A6}};

std::u32string from_utf8(const std::string &s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
    for (size_t k = 1; k < n; ++k) {
      cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::u32string decode_stream(const Bytes &units, size_t *count) {
  vt::Descriptor cd;
  const vt::Call c = vt::iconv_call(cd.get(), units, units.size() * 2);
  EXPECT_NE(c.result, vt::kFail);
  EXPECT_EQ(c.consumed, units.size());
  *count = c.result;
  return from_utf8(std::string(c.out.begin(), c.out.end()));
}

void append_unit(Bytes &b, uint32_t w) {
  const Bytes u = vt::le32({w});
  b.insert(b.end(), u.begin(), u.end());
}

TEST(EucRoundTrip, EveryMappedCodePoint) {
  Bytes units;
  std::u32string want;
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const uint32_t w = vok::ucs2_to_eucwchar_flat[u];
    if (w == vok::kFlatNoEuc || w == vok::kFlatEucIllegal) continue;
    append_unit(units, w);
    const auto one_way = kOneWay.find(u);
    want.push_back(one_way == kOneWay.end() ? u : one_way->second);
  }
  ASSERT_EQ(want.size(), 15191u);
  size_t count = 0;
  EXPECT_TRUE(decode_stream(units, &count) == want);
  EXPECT_EQ(count, 0u);
}

// The eucwchar of one character's EUC-JP bytes.
uint32_t eucwchar_of(const Bytes &b) {
  if (b.size() == 1) return __get_eucwchar(0, b[0], 0);
  if (b.size() == 2 && b[0] == 0x8E) return __get_eucwchar(2, b[1], 0);
  if (b.size() == 2) return __get_eucwchar(1, b[0], b[1]);
  EXPECT_TRUE(b.size() == 3 && b[0] == 0x8F);
  return __get_eucwchar(3, b[1], b[2]);
}

// glibc's EUC-JP bytes for one code point, empty when it has none.
Bytes glibc_eucjp(iconv_t cd, uint32_t cp) {
  return vt::system_iconv(cd, vt::le32({cp}));
}

const char kProse[] =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
    "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"
    "ｶﾀｶﾅ ﾃﾞｽ｡ 鷗外と森、丂丄丅、Ÿ ǎ ˘ ¿ ～ \\100 ~tilde\n";

TEST(EucRoundTrip, RealTextThroughGlibcEucJp) {
  std::ifstream f(VOK_SAMPLE_TEXT);
  ASSERT_TRUE(f) << VOK_SAMPLE_TEXT;
  const std::string sample((std::istreambuf_iterator<char>(f)),
                           std::istreambuf_iterator<char>());
  const std::u32string text = from_utf8(sample + kProse);

  iconv_t ref = iconv_open("EUC-JP", "UTF-32LE");
  ASSERT_NE(ref, reinterpret_cast<iconv_t>(-1));
  Bytes units;
  std::u32string want, without_glibc_code;
  for (const uint32_t cp : text) {
    const Bytes b = glibc_eucjp(ref, cp);
    uint32_t w = 0;
    if (b.empty()) {
      // glibc's EUC-JP lacks the NEC and IBM characters, the user-defined
      // rows, some second sources and everything above U+FFFF; the forward
      // table has codes for all but the last.
      without_glibc_code.push_back(cp);
      if (cp > 0xFFFF) continue;
      w = vok::ucs2_to_eucwchar_flat[cp];
    } else {
      w = eucwchar_of(b);
      // Where glibc has a code, the forward table gives the same eucwchar.
      EXPECT_EQ(vok::ucs2_to_eucwchar_flat[cp], w) << std::hex << cp;
    }
    append_unit(units, w);
    const auto one_way = kOneWay.find(cp);
    want.push_back(one_way == kOneWay.end() ? cp : one_way->second);
  }
  iconv_close(ref);
  EXPECT_TRUE(without_glibc_code ==
              U"①②③ⅠⅡⅢ㈱℡㍻㌔ⅰⅱⅲ髙﨑德￤\uE000\uE3AB\uE3AC😀𠀋∥")
      << without_glibc_code.size();
  EXPECT_GT(want.size(), 250u);
  size_t count = 0;
  EXPECT_TRUE(decode_stream(units, &count) == want);
  EXPECT_EQ(count, 0u);
}

}  // namespace
