// The wchar_t-PCK to UTF-8 module through its exported entry points: the
// character classes, codes without mapping under every non-identical
// policy, illegal units, incomplete tails, hex restoration, room, reset, a
// stream cut into pieces and the one-shot call (the checks of
// utf8_output_check.h, with this module's units).
#include <gtest/gtest.h>

#include <string>

#include "test_util.h"
#include "utf8_output_check.h"

namespace {

using vt::kFail;
using vt::le32;
using vt::utf8_output::Case;
using vt::utf8_output::kFFFD;
using vt::utf8_output::StrCase;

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

TEST(PckToUtf8, Cases) { vt::utf8_output::expect_cases(kCases); }

TEST(PckToUtf8, RetryAfterFullOutputCountsOnce) {
  vt::utf8_output::expect_retry_counts_once(0x0500, 0x0500);
}

TEST(PckToUtf8, OpenAndResetLeaveUFFFDAsReplacement) {
  vt::utf8_output::expect_open_and_reset_leave_fffd(
      CONV_REPLACE_INVALID | CONV_ILLEGAL_REPLACE_HEX, 0x0500);
}

TEST(PckToUtf8, PiecesAndSmallRoomsGiveTheWholeConversion) {
  vt::utf8_output::expect_pieces_give_the_whole(
      le32({0x0260, 0x41, 0xB1, 0x0500, 0x39D2, 0x0500, 0x80, 0x0750}),
      CONV_NON_IDENTICAL_REPLACE_HEX | CONV_ILLEGAL_DISCARD, 2,
      "\xE3\x81\x82"
      "A\xEF\xBD\xB1NI--00NI--05NI--00NI--00\xC2\xA6"
      "NI--00NI--05NI--00NI--00\xE2\x89\x92");
}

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

TEST(PckToUtf8, OneShot) { vt::utf8_output::expect_one_shot(kStrCases); }

}  // namespace
