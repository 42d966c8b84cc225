// Real text through both EUC modules: UTF-32 into EUC wide characters by
// this module, compared with glibc's EUC-JP bytes of each character made
// into an eucwchar by __get_eucwchar, then back to UTF-8 by the
// wchar_t-eucJP to UTF-8 module, loaded on its own. The text comes back
// except for the one-way characters (second sources of a shared code, which
// come back as the JIS character) and the characters without EUC code
// (above U+FFFF, or without euc16 code), which became '?' and were counted.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "test_util.h"

namespace {

using vt::Bytes;

// glibc's conversion of a whole buffer; empty when it fails.
Bytes glibc(const char *to, const char *from, const Bytes &in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  Bytes src = in, out(in.size() * 4 + 16);
  char *ip = reinterpret_cast<char *>(src.data());
  size_t il = src.size();
  char *op = reinterpret_cast<char *>(out.data());
  size_t ol = out.size();
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - ol);
  return out;
}

Bytes bytes_of(const std::u32string &s) {
  Bytes b;
  for (char32_t c : s) {
    const Bytes u = vt::le32({static_cast<uint32_t>(c)});
    b.insert(b.end(), u.begin(), u.end());
  }
  return b;
}

// Unit i of a stream of four-byte units, least significant byte first.
uint32_t unit_at(const Bytes &b, size_t i) {
  const unsigned char *p = b.data() + 4 * i;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The eucwchar of one character's EUC-JP bytes.
uint32_t eucwchar_of(const Bytes &b) {
  if (b.size() == 1) return __get_eucwchar(0, b[0], 0);
  if (b.size() == 2 && b[0] == 0x8E) return __get_eucwchar(2, b[1], 0);
  if (b.size() == 2) return __get_eucwchar(1, b[0], b[1]);
  EXPECT_TRUE(b.size() == 3 && b[0] == 0x8F);
  return __get_eucwchar(3, b[1], b[2]);
}

const std::map<char32_t, char32_t> kOneWay = {
    {0x00A5, 0x005C}, {0x203E, 0x007E}, {0x2225, 0x2016}, {0xFF0D, 0x2212},
    {0xFFE0, 0x00A2}, {0xFFE1, 0x00A3}, {0xFFE2, 0x00AC}, {0xFFE4, 0x00A6}};

const char kProse[] =
    "吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ ﾃﾞｽ｡ 鷗外と森、丂丄丅、Ÿ ǎ ˘ ¿ ～ "
    "€ — ¥100 ‾ ∥ －\n";

TEST(EucBothWays, RealTextThroughBothModules) {
  std::ifstream f(VOK_SAMPLE_TEXT);
  ASSERT_TRUE(f) << VOK_SAMPLE_TEXT;
  std::string utf8((std::istreambuf_iterator<char>(f)),
                   std::istreambuf_iterator<char>());
  utf8 += kProse;
  const Bytes utf32 =
      glibc("UTF-32LE", "UTF-8", Bytes(utf8.begin(), utf8.end()));
  ASSERT_FALSE(utf32.empty());
  std::u32string text;
  for (size_t i = 0; i < utf32.size(); i += 4) {
    text.push_back(static_cast<char32_t>(unit_at(utf32, i / 4)));
  }

  // Forward, one call for the whole text.
  vt::Descriptor fwd;
  const vt::Call c = vt::iconv_call(fwd.get(), utf32, utf32.size());
  ASSERT_NE(c.result, vt::kFail) << c.err;
  ASSERT_EQ(c.consumed, utf32.size());
  ASSERT_EQ(c.out.size(), utf32.size());

  // Each unit against glibc's EUC-JP where glibc has a code; what it lacks
  // is the NEC and IBM characters, the user-defined rows, some second
  // sources and all that has no EUC code.
  std::u32string want;
  size_t no_code = 0, beyond_glibc = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t cp = text[i];
    const uint32_t got = unit_at(c.out, i);
    const Bytes euc = glibc("EUC-JP", "UTF-32LE", bytes_of({cp}));
    if (!euc.empty()) {
      EXPECT_EQ(got, eucwchar_of(euc))
          << "U+" << std::hex << static_cast<uint32_t>(cp);
    } else {
      ++beyond_glibc;
    }
    if (got == 0x3F && cp != U'?') {
      ++no_code;
      want.push_back(U'?');
      continue;
    }
    const auto one_way = kOneWay.find(cp);
    want.push_back(one_way == kOneWay.end() ? cp : one_way->second);
  }
  // U+1F600, U+2000B, U+20AC and U+2014 have no EUC code.
  EXPECT_EQ(no_code, 4u);
  EXPECT_EQ(c.result, no_code);
  EXPECT_GT(beyond_glibc, 20u);

  // And back through the other module, whose hooks and loop are its own.
  void *rev = dlopen(VOK_EUC_REVERSE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(rev, nullptr) << dlerror();
  auto open =
      reinterpret_cast<void *(*)(int, void *)>(dlsym(rev, "_icv_open_attr"));
  auto conv = reinterpret_cast<size_t (*)(void *, char **, size_t *, char **,
                                          size_t *)>(dlsym(rev, "_icv_iconv"));
  auto close = reinterpret_cast<void (*)(void *)>(dlsym(rev, "_icv_close"));
  ASSERT_TRUE(open && conv && close);
  void *cd = open(0, nullptr);
  Bytes units = c.out, back(units.size());
  char *ip = reinterpret_cast<char *>(units.data());
  size_t il = units.size();
  char *op = reinterpret_cast<char *>(back.data());
  size_t ol = back.size();
  EXPECT_EQ(conv(cd, &ip, &il, &op, &ol), 0u);
  EXPECT_EQ(il, 0u);
  close(cd);
  dlclose(rev);
  back.resize(back.size() - ol);
  EXPECT_TRUE(back == glibc("UTF-8", "UTF-32LE", bytes_of(want)));
}

}  // namespace
