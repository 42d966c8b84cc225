// Every pckwchar value through the module's exported _icv_iconv: 11471 legal
// codes, of which 9795 decode and 1676 have no mapping. Checked against
// glibc's CP932 decoder (with the differences listed and explained) and
// against the UTF-32 to PCK module, loaded from its own file: the round
// trip is exact for every code that module writes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>
#include <vector>

#include "system_iconv.h"
#include "test_util.h"
#include "utf8_output_check.h"
#include "vok_pckwchar.h"

namespace {

using vt::Bytes;

struct Decoded {
  bool legal = false;
  uint32_t cp = 0;  // the code point written, 0xFFFD for no mapping
  size_t count = 0;
};

Decoded decode_unit(uint32_t w) {
  vt::Descriptor cd;
  const vt::Call c = vt::iconv_call(cd.get(), vt::le32({w}), 8);
  Decoded d;
  if (c.result == vt::kFail) {
    EXPECT_EQ(c.err, EILSEQ) << std::hex << w;
    EXPECT_EQ(c.consumed, 0u);
    return d;
  }
  d.legal = true;
  d.cp = vt::utf8_output::utf8_to_cp(c.out);
  d.count = c.result;
  EXPECT_EQ(c.consumed, 4u);
  return d;
}

// The Shift_JIS bytes of a pckwchar value.
Bytes sjis_bytes(uint32_t w) {
  const uint32_t sj = vok_pckwchar_to_sjis(w);
  if (sj <= 0xFF) return {static_cast<unsigned char>(sj)};
  return {static_cast<unsigned char>(sj >> 8), static_cast<unsigned char>(sj)};
}

// glibc's CP932 reading of a code: its code point, or 0 when it has none.
uint32_t cp932(iconv_t cd, uint32_t w) {
  return vt::one_code_point(vt::system_iconv(cd, sjis_bytes(w)), 0);
}

// Where the module reads a code differently from glibc's CP932, by
// Shift_JIS code: the JIS character of a code that both module directions
// share with a compatibility form, and the IBM codes of those characters,
// which read like the code the other module writes for them.
const std::map<uint32_t, uint32_t> kCp932Differences = {
    {0x8160, 0x301C},  // wave dash; the fullwidth tilde has no PCK code
    {0x8161, 0x2016},  // double vertical line, not parallel to
    {0x817C, 0x2212},  // minus sign, not fullwidth hyphen-minus
    {0x8191, 0x00A2},  // cent sign, not fullwidth
    {0x8192, 0x00A3},  // pound sign, not fullwidth
    {0x81CA, 0x00AC},  // not sign, not fullwidth
    {0xEEF9, 0x00AC},  // NEC-selected IBM code, read like 0x81CA
    {0xEEFA, 0x00A6},  // NEC-selected IBM code, read like 0xFA55
    {0xFA54, 0x00AC},  // read like 0x81CA
    {0xFA55, 0x00A6},  // broken bar, not fullwidth
};

TEST(PckToUtf8AllCodes, EveryValueAgainstCp932AndTheForwardModule) {
  iconv_t ref = iconv_open("UTF-32LE", "CP932");
  ASSERT_NE(ref, reinterpret_cast<iconv_t>(-1));
  void *fwd = dlopen(VOK_FORWARD_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(fwd, nullptr) << dlerror();
  auto fwd_open =
      reinterpret_cast<void *(*)(int, void *)>(dlsym(fwd, "_icv_open_attr"));
  auto fwd_iconv = reinterpret_cast<size_t (*)(
      void *, char **, size_t *, char **, size_t *)>(dlsym(fwd, "_icv_iconv"));
  auto fwd_close = reinterpret_cast<void (*)(void *)>(dlsym(fwd, "_icv_close"));
  ASSERT_TRUE(fwd_open && fwd_iconv && fwd_close);
  void *fcd = fwd_open(0, nullptr);
  // The pckwchar the forward module writes for a code point, or 0x3F.
  auto forward = [&](uint32_t cp) {
    Bytes in = vt::le32({cp});
    unsigned char out[4] = {};
    char *ip = reinterpret_cast<char *>(in.data());
    size_t il = 4;
    char *op = reinterpret_cast<char *>(out);
    size_t ol = 4;
    fwd_iconv(fcd, &ip, &il, &op, &ol);
    return static_cast<uint32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                 out[3] << 24);
  };

  size_t legal = 0, decoded = 0, unmapped = 0, round_trip = 0, aliases = 0;
  std::map<uint32_t, uint32_t> differences;
  for (uint32_t w = 0; w <= 0x3C7A; ++w) {
    const Decoded d = decode_unit(w);
    if (!d.legal) continue;
    ++legal;
    const uint32_t sj = vok_pckwchar_to_sjis(w);
    if (d.cp == 0xFFFD) {
      ++unmapped;
      EXPECT_EQ(d.count, 1u) << std::hex << sj;
      if (cp932(ref, w) != 0) differences[sj] = d.cp;
      continue;
    }
    ++decoded;
    EXPECT_EQ(d.count, 0u) << std::hex << sj;
    const uint32_t back = forward(d.cp);
    if (back == w) {
      ++round_trip;
    } else {
      // An alias: the forward module writes another code for the same
      // character, and that code reads back as the same character.
      ++aliases;
      EXPECT_EQ(decode_unit(back).cp, d.cp) << std::hex << sj;
    }
    const uint32_t glibc = cp932(ref, w);
    if (glibc != d.cp) differences[sj] = d.cp;
  }
  fwd_close(fcd);
  dlclose(fwd);
  iconv_close(ref);
  EXPECT_EQ(legal, 11471u);
  EXPECT_EQ(decoded, 9795u);
  EXPECT_EQ(unmapped, 1676u);
  EXPECT_EQ(round_trip, 9397u);
  EXPECT_EQ(aliases, 398u);
  EXPECT_EQ(differences, kCp932Differences);
}

// One stream of every legal value (utf8_output_check.h).
TEST(PckToUtf8AllCodes, OneStreamOfEveryLegalValue) {
  std::vector<uint32_t> values;
  for (uint32_t w = 0; w <= 0x3C79; ++w) values.push_back(w);
  vt::utf8_output::expect_one_stream_of_every_legal_unit(values, 11471, 1676);
}

}  // namespace
