// The wchar_t-PCK to UTF-8 module through its exported entry points: the
// character classes, codes without mapping under every non-identical
// policy, illegal units, incomplete tails, hex restoration, room, reset and
// the one-shot call.
#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace {

using vt::Bytes;
using vt::kFail;
using vt::le32;

Bytes utf8(const std::string &s) { return Bytes(s.begin(), s.end()); }

const std::string kFFFD = "\xEF\xBF\xBD";

struct Case {
  const char *what;
  int behavior;
  Bytes in;
  size_t room;
  size_t result;  // kFail for -1
  int err;        // errno after the call, 0 when it must not matter
  size_t consumed;
  std::string out;
};

// pckwchar values used below: 0x0260 is Shift_JIS 0x82A0 (U+3042), 0x0500
// is 0x8540 (a legal code without a character), 0x2CBD is 0xED40 (an IBM
// code the other module never writes), 0x39D2 is 0xFA55.
const Case kCases[] = {
    {"ASCII", 0, le32({0x41}), 8, 0, 0, 4, "A"},
    {"half-width katakana", 0, le32({0xB1}), 8, 0, 0, 4, "\xEF\xBD\xB1"},
    {"JIS X 0208", 0, le32({0x0260}), 8, 0, 0, 4, "\xE3\x81\x82"},
    {"user-defined 0xF040", 0, le32({0x2FBD}), 8, 0, 0, 4, "\xEE\x80\x80"},
    {"pick 0x5C", 0, le32({0x5C}), 8, 0, 0, 4, "\\"},
    {"pick 0x8161", 0, le32({0x0121}), 8, 0, 0, 4, "\xE2\x80\x96"},
    {"pick 0xFA55", 0, le32({0x39D2}), 8, 0, 0, 4, "\xC2\xA6"},
    {"alias 0xED40", 0, le32({0x2CBD}), 8, 0, 0, 4, "\xE7\xBA\x8A"},
    {"alias 0x8790", 0, le32({0x0750}), 8, 0, 0, 4, "\xE2\x89\x92"},
    {"no mapping", 0, le32({0x0500}), 8, 1, 0, 4, kFFFD},
    {"no mapping, discard", CONV_NON_IDENTICAL_DISCARD, le32({0x0500}), 8, 1, 0,
     4, ""},
    {"no mapping, translit", CONV_NON_IDENTICAL_TRANSLIT, le32({0x0500}), 8, 1,
     0, 4, ""},
    {"no mapping, hex", CONV_NON_IDENTICAL_REPLACE_HEX, le32({0x0500}), 32, 1,
     0, 4, "NI--00NI--05NI--00NI--00"},
    {"no mapping, restore bit only", CONV_NON_IDENTICAL_RESTORE_HEX,
     le32({0x0500}), 8, 1, 0, 4, kFFFD},
    {"no mapping, no room: not counted", 0, le32({0x0500}), 2, kFail, E2BIG, 0,
     ""},
    {"no mapping, hex without room", CONV_NON_IDENTICAL_REPLACE_HEX,
     le32({0x0500}), 23, kFail, E2BIG, 0, ""},
    {"illegal", 0, le32({0x41, 0x80}), 8, kFail, EILSEQ, 4, "A"},
    {"illegal trail byte 0x817F", 0, le32({0x013F}), 8, kFail, EILSEQ, 0, ""},
    {"illegal above 0x3C79", 0, le32({0x3C7A}), 8, kFail, EILSEQ, 0, ""},
    {"illegal, discard", CONV_ILLEGAL_DISCARD, le32({0x80, 0x41}), 8, 0, EILSEQ,
     8, "A"},
    {"illegal, hex", CONV_ILLEGAL_REPLACE_HEX, le32({0xE0}), 32, 0, EILSEQ, 4,
     "IL--E0IL--00IL--00IL--00"},
    {"illegal, replace", CONV_REPLACE_INVALID, le32({0x80}), 16, 4, EILSEQ, 4,
     kFFFD + kFFFD + kFFFD + kFFFD},
    // U+FFFD under a non-identical policy: each replacement reports the byte
    // before the input pointer, the unit's last, as non-identical.
    {"illegal, replace with hex",
     CONV_REPLACE_INVALID | CONV_NON_IDENTICAL_REPLACE_HEX, le32({0x80}), 32, 4,
     EILSEQ, 4, "NI--00NI--00NI--00NI--00"},
    {"illegal, hex without room", CONV_ILLEGAL_REPLACE_HEX, le32({0x80}), 23,
     kFail, E2BIG, 0, ""},
    {"incomplete", 0, {0x41, 0, 0, 0, 0x60, 0x02}, 8, kFail, EINVAL, 4, "A"},
    {"incomplete, replace",
     CONV_REPLACE_INVALID,
     {0x60, 0x02},
     8,
     1,
     0,
     2,
     kFFFD},
    {"hex notation restored", CONV_ILLEGAL_RESTORE_HEX, vt::wide("NI--4A"), 8,
     0, 0, 24, "J"},
    {"notation cut short stays text", CONV_ILLEGAL_RESTORE_HEX,
     vt::wide("IL--4"), 8, 0, 0, 20, "IL--4"},
    {"room runs out between characters", 0, le32({0x41, 0x0260}), 3, kFail,
     E2BIG, 4, "A"},
};

TEST(PckToUtf8, Cases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    vt::Descriptor cd(c.behavior);
    const vt::Call r = vt::iconv_call(cd.get(), c.in, c.room);
    EXPECT_EQ(r.result, c.result);
    if (c.err != 0) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(vt::hex(r.out), vt::hex(utf8(c.out)));
    EXPECT_TRUE(r.cursors_agree);
    EXPECT_TRUE(r.tail_untouched);
  }
}

// A character that did not fit is converted, and counted once, on the
// retry; the count is the descriptor's running total.
TEST(PckToUtf8, RetryAfterFullOutputCountsOnce) {
  vt::Descriptor cd;
  EXPECT_EQ(vt::iconv_call(cd.get(), le32({0x0500}), 2).result, kFail);
  EXPECT_EQ(cd->irreversible_count, 0u);
  const vt::Call r = vt::iconv_call(cd.get(), le32({0x0500, 0x0500}), 8);
  EXPECT_EQ(r.result, 2u);
  EXPECT_EQ(vt::hex(r.out), vt::hex(utf8(kFFFD + kFFFD)));
}

TEST(PckToUtf8, OpenAndResetLeaveUFFFDAsReplacement) {
  vt::Descriptor cd(CONV_REPLACE_INVALID | CONV_ILLEGAL_REPLACE_HEX);
  EXPECT_EQ(cd->replacement_char, 0xFFFDu);
  EXPECT_EQ(cd->behavior, static_cast<uint32_t>(CONV_REPLACE_INVALID |
                                                CONV_ILLEGAL_REPLACE_HEX));
  EXPECT_EQ(vt::iconv_call(cd.get(), le32({0x0500}), 8).result, 1u);
  cd->replacement_char = '?';
  char *null_in = nullptr;
  size_t n = 0;
  EXPECT_EQ(_icv_iconv(cd.get(), &null_in, &n, nullptr, nullptr), 0u);
  EXPECT_EQ(cd->replacement_char, 0xFFFDu);
  EXPECT_EQ(cd->irreversible_count, 1u);
  EXPECT_EQ(vt::iconv_call(cd.get(), Bytes{}, 8).result, 1u);
}

struct StrCase {
  const char *what;
  int flags;
  Bytes in;
  size_t room;
  size_t result;
  int err;
  size_t inlen_after;
  std::string out;
};

const StrCase kStrCases[] = {
    {"NUL ends the string", 0, le32({0x41, 0x00, 0x42}), 16, 0, 0, 8, "A"},
    {"NUL converted", ICV_STR_IGNORE_NULL, le32({0x41, 0x00, 0x42}), 16, 0, 0,
     0, std::string("A\0B", 3)},
    {"no mapping", 0, le32({0x0500}), 16, 1, 0, 0, kFFFD},
    {"incomplete", 0, {0x41, 0, 0, 0, 0x60}, 16, kFail, EINVAL, 1, "A"},
    {"incomplete, replace",
     ICV_STR_REPLACE_INVALID,
     {0x41, 0, 0, 0, 0x60},
     16,
     1,
     0,
     0,
     "A" + kFFFD},
    {"illegal", 0, le32({0x0260, 0x80}), 16, kFail, EILSEQ, 4, "\xE3\x81\x82"},
    {"policy bits are cleared", CONV_ILLEGAL_DISCARD, le32({0x80}), 16, kFail,
     EILSEQ, 4, ""},
    {"no room", 0, le32({0x0260}), 2, kFail, E2BIG, 4, ""},
};

TEST(PckToUtf8, OneShot) {
  for (const StrCase &c : kStrCases) {
    SCOPED_TRACE(c.what);
    Bytes in = c.in;
    Bytes out(c.room, 0xEE);
    size_t inlen = in.size();
    size_t outlen = out.size();
    errno = 0;
    const size_t r =
        _icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                      reinterpret_cast<char *>(out.data()), &outlen, c.flags);
    EXPECT_EQ(r, c.result);
    if (c.err != 0) {
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(inlen, c.inlen_after);
    out.resize(c.room - outlen);
    EXPECT_EQ(vt::hex(out), vt::hex(utf8(c.out)));
  }
}

}  // namespace
