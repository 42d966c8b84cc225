// The UTF-32 to wchar_t-eucJP module through its C ABI: every BMP code point
// against the Unicode to euc16 table and the exported __get_eucwchar; the
// cases whose outcome differs from the PCK module's (characters that have an
// eucwchar but no PCK code) together with those of the shared reader and
// loop (marks, policies, counts, cursors, string mode); output cut at every
// room; and the one-shot call.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "case_check.h"
#include "host_loop.h"
#include "test_util.h"
#include "vok_iconv.h"
#include "wchar_output/ucs2_to_euc16.h"

namespace {

using vt::Bytes;
using vt::cat;
using vt::le32;
using vt::wide;

// The eucwchar of an euc16 code through the exported builder: the code set
// by the class, the code's bytes as EUC-JP bytes.
uint32_t by_get_eucwchar(uint16_t e) {
  const int hi = e >> 8, lo = e & 0xFF;
  switch (e & 0x8080) {
    case 0x0000:
      return __get_eucwchar(0, lo, 0);
    case 0x0080:
      return __get_eucwchar(2, lo, 0);
    case 0x8080:
      return __get_eucwchar(1, hi, lo);
    default:
      return __get_eucwchar(3, hi, lo | 0x80);
  }
}

// Every BMP code point, one call each on one descriptor, with room for
// exactly one unit: its eucwchar, '?' counted when it has no euc16 code,
// EILSEQ with nothing consumed for the values that are not UTF-32.
TEST(EucConversion, EveryBmpCodePoint) {
  vt::Descriptor d;
  ASSERT_EQ(vt::iconv_call(d.get(), le32({0x41}), 4).out, le32({0x41}));
  uint64_t count = 0;
  size_t coded = 0;
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << u);
    const vt::Call c = vt::iconv_call(d.get(), le32({u}), 4);
    ASSERT_TRUE(c.cursors_agree);
    ASSERT_TRUE(c.tail_untouched);
    if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF) {
      ASSERT_EQ(c.result, vt::kFail);
      ASSERT_EQ(c.err, EILSEQ);
      ASSERT_EQ(c.consumed, 0u);
      continue;
    }
    const uint16_t e = vok::ucs2_to_euc16(static_cast<uint16_t>(u));
    if (e == 0xFFFF) {
      ++count;
      ASSERT_EQ(c.out, le32({0x3F}));
    } else {
      ++coded;
      ASSERT_EQ(c.out, le32({by_get_eucwchar(e)}));
    }
    ASSERT_EQ(c.result, count);
    ASSERT_EQ(c.consumed, 4u);
  }
  EXPECT_EQ(coded, 15191u);
  EXPECT_EQ(count, 65536u - 2050u - 15191u);
}

// The same code points as one stream in one call, the way a host hands over
// a large buffer: the same units, the same count.
TEST(EucConversion, EveryBmpCodePointInOneCall) {
  Bytes in, want;
  uint64_t count = 0;
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF) continue;
    const Bytes unit = le32({u});
    in.insert(in.end(), unit.begin(), unit.end());
    const uint16_t e = vok::ucs2_to_euc16(static_cast<uint16_t>(u));
    count += e == 0xFFFF;
    const Bytes w = le32({e == 0xFFFF ? 0x3Fu : by_get_eucwchar(e)});
    want.insert(want.end(), w.begin(), w.end());
  }
  vt::Descriptor d;
  d->bom_checked = 1;  // U+FEFF is an ordinary character here
  const vt::Call c = vt::iconv_call(d.get(), in, in.size());
  EXPECT_EQ(c.result, count);
  EXPECT_EQ(c.consumed, in.size());
  EXPECT_TRUE(c.out == want);
}

struct Case {
  const char *what;
  int behavior;
  Bytes in;
  size_t room;
  size_t result;
  int err;  // errno after a failure
  size_t consumed;
  Bytes out;
  uint64_t count;  // irreversible_count afterwards
};

void run_cases(const std::vector<Case> &cases, uint32_t string_mode = 0) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vt::Descriptor d(c.behavior);
    d->string_mode = string_mode;
    const vt::Call r = vt::iconv_call(d.get(), c.in, c.room);
    vt::expect_case(r, c, d->irreversible_count, r.result == vt::kFail);
  }
}

const size_t F = vt::kFail;
const int NI_DISCARD = CONV_NON_IDENTICAL_DISCARD;
const int NI_HEX = CONV_NON_IDENTICAL_REPLACE_HEX;
const int NI_RESTORE = CONV_NON_IDENTICAL_RESTORE_HEX;
const int TRANSLIT = CONV_NON_IDENTICAL_TRANSLIT;
const int IL_HEX = CONV_ILLEGAL_REPLACE_HEX;
const int IL_RESTORE = CONV_ILLEGAL_RESTORE_HEX;
const int REPL = CONV_REPLACE_INVALID;

TEST(EucConversion, Examples) {
  run_cases({
      {"hiragana a", 0, le32({0x3042}), 64, 0, 0, 4, le32({0x30001222}), 0},
      {"half-width ka", 0, le32({0xFF71}), 64, 0, 0, 4, le32({0x10000031}), 0},
      {"numero sign, JIS X 0212", 0, le32({0x2116}), 64, 0, 0, 4,
       le32({0x20001171}), 0},
      {"fullwidth tilde, JIS X 0212", 0, le32({0xFF5E}), 64, 0, 0, 4,
       le32({0x20001137}), 0},
      {"euro sign, no euc16", 0, le32({0x20AC}), 64, 1, 0, 4, le32({0x3F}), 1},
      {"yen sign, JIS X 0201 Roman", 0, le32({0x00A5}), 64, 0, 0, 4,
       le32({0x5C}), 0},
      {"user-defined row of JIS X 0208", 0, le32({0xE000}), 64, 0, 0, 4,
       le32({0x30003AA1}), 0},
      {"user-defined row of JIS X 0212", 0, le32({0xE3AC}), 64, 0, 0, 4,
       le32({0x20003AA1}), 0},
      {"IBM row of JIS X 0212", 0, le32({0x2170}), 64, 0, 0, 4,
       le32({0x200039F3}), 0},
  });
}

// Where the PCK module takes the no-code way and this one does not, and the
// no-code way itself: '?' counted before the write for a BMP code point
// without euc16 code, after it for one from U+10000 up.
TEST(EucConversion, NoCodeAndPolicies) {
  const Bytes tilde = le32({0xFF5E});
  const Bytes euro = le32({0x20AC});
  const Bytes astral = {0x00, 0xF6, 0x01, 0x00};  // U+1F600
  run_cases({
      {"JIS X 0212 without PCK code, discard policy", NI_DISCARD, tilde, 64, 0,
       0, 4, le32({0x20001137}), 0},
      {"JIS X 0212 without PCK code, hex policy", NI_HEX, tilde, 64, 0, 0, 4,
       le32({0x20001137}), 0},
      {"JIS X 0212 without PCK code, 3 bytes of room",
       0,
       tilde,
       3,
       F,
       E2BIG,
       0,
       {},
       0},
      {"no euc16, discard", NI_DISCARD, euro, 64, 1, 0, 4, {}, 1},
      {"no euc16, hex", NI_HEX, euro, 96, 1, 0, 4,
       wide("NI--ACNI--20NI--00NI--00"), 1},
      {"no euc16, hex without room", NI_HEX, euro, 95, F, E2BIG, 0, {}, 1},
      {"no euc16, restore bit only", NI_RESTORE, euro, 64, 1, 0, 4,
       le32({0x3F}), 1},
      {"no euc16, transliteration only", TRANSLIT, euro, 64, 1, 0, 4, {}, 1},
      {"no euc16, 3 bytes of room: counted all the same",
       0,
       euro,
       3,
       F,
       E2BIG,
       0,
       {},
       1},
      {"astral", 0, astral, 64, 1, 0, 4, le32({0x3F}), 1},
      {"astral, hex", NI_HEX, astral, 96, 1, 0, 4,
       wide("NI--00NI--F6NI--01NI--00"), 1},
      {"astral, discard", NI_DISCARD, astral, 64, 1, 0, 4, {}, 1},
      {"astral, 3 bytes of room: not counted",
       0,
       astral,
       3,
       F,
       E2BIG,
       0,
       {},
       0},
      {"U+10FFFF", 0, le32({0x10FFFF}), 64, 1, 0, 4, le32({0x3F}), 1},
  });
}

TEST(EucConversion, ReaderCases) {
  run_cases({
      {"big-endian mark, then hiragana a",
       0,
       {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x30, 0x42},
       64,
       0,
       0,
       8,
       le32({0x30001222}),
       0},
      {"little-endian mark, then half-width ka", 0,
       cat({0xFF, 0xFE, 0x00, 0x00}, le32({0xFF71})), 64, 0, 0, 8,
       le32({0x10000031}), 0},
      {"a mark later on is U+FEFF, which has no euc16", 0, le32({0x41, 0xFEFF}),
       64, 1, 0, 8, le32({0x41, 0x3F}), 1},
      {"a byte-swapped mark later on is illegal", 0,
       cat(le32({0x41}), {0x00, 0x00, 0xFE, 0xFF}), 64, F, EILSEQ, 4,
       le32({0x41}), 0},
      {"surrogate after A", 0, le32({0x41, 0xD800}), 64, F, EILSEQ, 4,
       le32({0x41}), 0},
      {"surrogate, hex", IL_HEX, le32({0xD800}), 96, 0, 0, 4,
       wide("IL--00IL--D8IL--00IL--00"), 0},
      {"surrogate, replacement", REPL, le32({0xD800}), 64, 4, 0, 4,
       le32({0x3F, 0x3F, 0x3F, 0x3F}), 4},
      {"cut unit after A", 0, cat(le32({0x3042}), {0x41, 0x00}), 64, F, EINVAL,
       4, le32({0x30001222}), 0},
      {"cut unit, replacement", REPL, cat(le32({0x3042}), {0x41, 0x00}), 64, 1,
       0, 6, le32({0x30001222, 0x3F}), 1},
      {"notation restored",
       IL_RESTORE,
       wide("IL--4A"),
       64,
       0,
       0,
       24,
       {0x4A},
       0},
      {"room for the first of two", 0, le32({0x3042, 0xFF71}), 6, F, E2BIG, 4,
       le32({0x30001222}), 0},
  });
}

TEST(EucConversion, StringMode) {
  const Bytes in = le32({0x3042, 0, 0xFF71});
  run_cases({{"stops at NUL", 0, in, 64, 0, 0, 4, le32({0x30001222}), 0},
             {"NUL converted", CONV_IGNORE_NULL, in, 64, 0, 0, 12,
              le32({0x30001222, 0, 0x10000031}), 0}},
            1);
}

// Reset, empty input, and the running count as the result of each call.
TEST(EucConversion, ResetAndRunningCount) {
  vt::Descriptor d;
  EXPECT_EQ(vt::iconv_call(d.get(), le32({0x20AC}), 64).result, 1u);
  EXPECT_EQ(vt::iconv_call(d.get(), le32({0x1F600}), 64).result, 2u);
  EXPECT_EQ(vt::iconv_call(d.get(), {}, 64).result, 2u);
  char *null_in = nullptr;
  size_t zero = 0;
  EXPECT_EQ(_icv_iconv(d.get(), &null_in, &zero, nullptr, nullptr), 0u);
  EXPECT_EQ(d->bom_checked, 0u);
  EXPECT_EQ(d->replacement_char, 0x3Fu);
  // After the reset the next unit is examined for a mark again.
  const vt::Call c = vt::iconv_call(
      d.get(), {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x30, 0x42}, 64);
  EXPECT_EQ(c.out, le32({0x30001222}));
  EXPECT_EQ(c.result, 2u);
}

// A few units of every kind, with the output cut at every room: each call
// converts the units that fit, fails with E2BIG at the first that does not
// (a BMP code point without euc16 code already counted), and leaves the
// cursors there; a host that drains and retries gets the whole output.
TEST(EucConversion, EveryRoom) {
  const uint32_t units[] = {0x3042, 0xFF71,  0x2116, 0xFF5E,
                            0x20AC, 0x1F600, 0x41};
  const uint32_t want[] = {0x30001222, 0x10000031, 0x20001171, 0x20001137,
                           0x3F,       0x3F,       0x41};
  Bytes in, all;
  for (size_t i = 0; i < std::size(units); ++i) {
    in = cat(in, le32({units[i]}));
    all = cat(all, le32({want[i]}));
  }
  for (size_t room = 0; room <= all.size(); ++room) {
    SCOPED_TRACE(testing::Message() << "room " << room);
    vt::Descriptor d;
    const vt::Call c = vt::iconv_call(d.get(), in, room);
    const size_t fit = room / 4;
    EXPECT_EQ(c.consumed, 4 * fit);
    EXPECT_TRUE(c.out == Bytes(all.begin(), all.begin() + 4 * fit));
    EXPECT_TRUE(c.tail_untouched);
    const uint64_t count = (fit >= 4) + (fit >= 6);
    EXPECT_EQ(d->irreversible_count, count);
    if (fit < std::size(units)) {
      EXPECT_EQ(c.result, vt::kFail);
      EXPECT_EQ(c.err, E2BIG);
    } else {
      EXPECT_EQ(c.result, 2u);
    }
    for (size_t piece = 1; piece <= 6 && room > 0; ++piece) {
      vt::Descriptor s;
      const vt::StreamOutcome o = vt::drive_stream(
          s.get(), in, std::vector<size_t>(in.size(), piece), room);
      EXPECT_TRUE(o.out == all) << "pieces of " << piece;
      EXPECT_EQ(o.error, 0);
      EXPECT_TRUE(o.results_are_counts);
    }
  }
}

struct StrCase {
  const char *what;
  Bytes in;
  int flags;
  size_t room;
  size_t result;
  int err;       // errno after a failure
  size_t inlen;  // input length at return
  Bytes out;
};

TEST(EucConversion, OneShot) {
  const Bytes a_nul_b = le32({0x3042, 0, 0xFF71});
  const Bytes d800 = le32({0xD800});
  const StrCase cases[] = {
      {"stops at NUL", a_nul_b, 0, 64, 0, 0, 8, le32({0x30001222})},
      {"NUL converted", a_nul_b, CONV_IGNORE_NULL, 64, 0, 0, 0,
       le32({0x30001222, 0, 0x10000031})},
      {"big-endian mark",
       {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0xFF, 0x5E},
       0,
       64,
       0,
       0,
       0,
       le32({0x20001137})},
      {"no euc16", le32({0x20AC}), 0, 64, 1, 0, 0, le32({0x3F})},
      {"illegal", d800, 0, 64, F, EILSEQ, 4, {}},
      {"illegal, replacement", d800, REPL, 64, 4, 0, 0,
       le32({0x3F, 0x3F, 0x3F, 0x3F})},
      {"discard and hex bits are cleared", d800, 0x0300, 64, F, EILSEQ, 4, {}},
      {"cut unit", cat(le32({0x41}), {0x42, 0x00}), 0, 64, F, EINVAL, 2,
       le32({0x41})},
      {"cut unit, replacement", cat(le32({0x41}), {0x42, 0x00}), REPL, 64, 1, 0,
       0, le32({0x41, 0x3F})},
      {"no room", le32({0x3042}), 0, 3, F, E2BIG, 4, {}},
  };
  for (const StrCase &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes in = c.in;
    std::vector<unsigned char> out(c.room, 0xEE);
    size_t inlen = in.size();
    size_t outlen = c.room;
    errno = 0;
    const size_t r =
        _icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                      reinterpret_cast<char *>(out.data()), &outlen, c.flags);
    EXPECT_EQ(r, c.result);
    if (r == vt::kFail) {
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(inlen, c.inlen);
    ASSERT_LE(outlen, c.room);
    const size_t written = c.room - outlen;
    EXPECT_EQ(vt::hex(Bytes(out.begin(), out.begin() + written)),
              vt::hex(c.out));
    for (size_t i = written; i < c.room; ++i) EXPECT_EQ(out[i], 0xEE) << i;
  }
}

}  // namespace
