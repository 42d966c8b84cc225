// The wchar_t-PCK to UTF-32 module through its exported entry points: the
// character classes, codes without mapping under every non-identical
// policy, illegal units under every illegal policy, incomplete tails, hex
// restoration, room (a policy's four-byte notations that do not fit leave
// the buffer untouched), a stream cut into pieces and the one-shot call
// (the checks of utf32_output_check.h, with this module's units).
#include <gtest/gtest.h>

#include "test_util.h"
#include "utf32_output_check.h"
#include "utf8_output_check.h"

namespace {

using vt::cat;
using vt::kFail;
using vt::le32;
using vt::wide;
using vt::utf32_output::Case;
using vt::utf32_output::kFFFD;
using vt::utf32_output::repeat;
using vt::utf32_output::StrCase;

// pckwchar values used below: 0x0260 is Shift_JIS 0x82A0 (U+3042), 0x0500
// is 0x8540 (a legal code without a character), 0x2CBD is 0xED40 (an IBM
// code the forward module never writes), 0x39D2 is 0xFA55.
const Case kCases[] = {
    {"ASCII", 0, le32({0x41}), 8, 0, 0, 4, le32({0x41}), 0},
    {"NUL", 0, le32({0x00}), 8, 0, 0, 4, le32({0x00}), 0},
    {"half-width katakana", 0, le32({0xB1}), 8, 0, 0, 4, le32({0xFF71}), 0},
    {"JIS X 0208", 0, le32({0x0260}), 8, 0, 0, 4, le32({0x3042}), 0},
    {"user-defined 0xF040", 0, le32({0x2FBD}), 8, 0, 0, 4, le32({0xE000}), 0},
    {"pick 0x8161", 0, le32({0x0121}), 8, 0, 0, 4, le32({0x2016}), 0},
    {"pick 0xFA55", 0, le32({0x39D2}), 8, 0, 0, 4, le32({0x00A6}), 0},
    {"alias 0xED40", 0, le32({0x2CBD}), 8, 0, 0, 4, le32({0x7E8A}), 0},
    {"exactly the room", 0, le32({0x0260, 0x41}), 8, 0, 0, 8,
     le32({0x3042, 0x41}), 0},
    {"no byte-order mark, no state", 0, le32({0x41, 0x41}), 8, 0, 0, 8,
     le32({0x41, 0x41}), 0},
    {"no mapping", 0, le32({0x0500}), 8, 1, 0, 4, kFFFD, 1},
    {"no mapping, discard",
     CONV_NON_IDENTICAL_DISCARD,
     le32({0x0500}),
     8,
     1,
     0,
     4,
     {},
     1},
    {"no mapping, translit",
     CONV_NON_IDENTICAL_TRANSLIT,
     le32({0x0500}),
     8,
     1,
     0,
     4,
     {},
     1},
    {"no mapping, hex", CONV_NON_IDENTICAL_REPLACE_HEX, le32({0x0500}), 96, 1,
     0, 4, wide("NI--00NI--05NI--00NI--00"), 1},
    {"no mapping, restore bit only", CONV_NON_IDENTICAL_RESTORE_HEX,
     le32({0x0500}), 8, 1, 0, 4, kFFFD, 1},
    {"no mapping, no room: not counted",
     0,
     le32({0x0500}),
     3,
     kFail,
     E2BIG,
     0,
     {},
     0},
    // The four notations take 96 bytes: with less, nothing of them reaches
    // the buffer, also when the first ones would fit.
    {"no mapping, hex without room",
     CONV_NON_IDENTICAL_REPLACE_HEX,
     le32({0x0500}),
     95,
     kFail,
     E2BIG,
     0,
     {},
     1},
    {"no mapping, hex, one notation of room", CONV_NON_IDENTICAL_REPLACE_HEX,
     le32({0x41, 0x0500}), 28, kFail, E2BIG, 4, le32({0x41}), 1},
    {"illegal", 0, le32({0x41, 0x80}), 8, kFail, EILSEQ, 4, le32({0x41}), 0},
    {"illegal trail byte 0x817F",
     0,
     le32({0x013F}),
     8,
     kFail,
     EILSEQ,
     0,
     {},
     0},
    {"illegal above 0x3C79", 0, le32({0x3C7A}), 8, kFail, EILSEQ, 0, {}, 0},
    {"illegal, discard", CONV_ILLEGAL_DISCARD, le32({0x80, 0x41}), 8, 0, EILSEQ,
     8, le32({0x41}), 0},
    {"illegal, hex", CONV_ILLEGAL_REPLACE_HEX, le32({0xE0}), 96, 0, EILSEQ, 4,
     wide("IL--E0IL--00IL--00IL--00"), 0},
    {"illegal, hex without room",
     CONV_ILLEGAL_REPLACE_HEX,
     le32({0x80}),
     95,
     kFail,
     E2BIG,
     0,
     {},
     0},
    // The replacement of a four-byte-unit output, one per byte, counted
    // before its room is tested; a non-identical bit does not change it.
    {"illegal, replace", CONV_REPLACE_INVALID, le32({0x80}), 16, 4, EILSEQ, 4,
     repeat(kFFFD, 4), 4},
    {"illegal, replace with a non-identical bit",
     CONV_REPLACE_INVALID | CONV_NON_IDENTICAL_REPLACE_HEX, le32({0x80}), 16, 4,
     EILSEQ, 4, repeat(kFFFD, 4), 4},
    {"illegal, replace without room",
     CONV_REPLACE_INVALID,
     le32({0x80}),
     15,
     kFail,
     E2BIG,
     0,
     {},
     4},
    {"incomplete",
     0,
     {0x41, 0, 0, 0, 0x60, 0x02},
     8,
     kFail,
     EINVAL,
     4,
     le32({0x41}),
     0},
    {"incomplete, replace",
     CONV_REPLACE_INVALID,
     {0x60, 0x02},
     8,
     1,
     0,
     2,
     kFFFD,
     1},
    // A restored notation is the one byte it names, as in every output.
    {"hex notation restored",
     CONV_ILLEGAL_RESTORE_HEX,
     wide("NI--4A"),
     8,
     0,
     0,
     24,
     {0x4A},
     0},
    {"notation cut short stays text", CONV_ILLEGAL_RESTORE_HEX, wide("IL--4"),
     20, 0, 0, 20, wide("IL--4"), 0},
    {"room runs out between characters", 0, le32({0x41, 0x0260}), 7, kFail,
     E2BIG, 4, le32({0x41}), 0},
};

TEST(PckToUtf32, Cases) { vt::utf32_output::expect_cases(kCases); }

TEST(PckToUtf32, RetryAfterFullOutputCountsOnce) {
  vt::utf32_output::expect_retry_counts_once(0x0500);
}

TEST(PckToUtf32, OpenAndResetLeaveUFFFDAsReplacement) {
  vt::utf8_output::expect_open_and_reset_leave_fffd(
      CONV_REPLACE_INVALID | CONV_ILLEGAL_REPLACE_HEX, 0x0500);
}

TEST(PckToUtf32, PiecesAndSmallRoomsGiveTheWholeConversion) {
  vt::utf32_output::expect_pieces_give_the_whole(
      le32({0x0260, 0x41, 0xB1, 0x0500, 0x39D2, 0x0500, 0x80, 0x0750}),
      CONV_NON_IDENTICAL_REPLACE_HEX | CONV_ILLEGAL_DISCARD, 2,
      cat(cat(cat(le32({0x3042, 0x41, 0xFF71}),
                  wide("NI--00NI--05NI--00NI--00")),
              cat(le32({0xA6}), wide("NI--00NI--05NI--00NI--00"))),
          le32({0x2252})));
}

const StrCase kStrCases[] = {
    {"NUL ends the string", 0, le32({0x41, 0x00, 0x42}), 16, 0, 0, 8,
     le32({0x41})},
    {"NUL converted", ICV_STR_IGNORE_NULL, le32({0x41, 0x00, 0x42}), 16, 0, 0,
     0, le32({0x41, 0x00, 0x42})},
    {"no mapping", 0, le32({0x0500}), 16, 1, 0, 0, kFFFD},
    {"incomplete",
     0,
     {0x41, 0, 0, 0, 0x60},
     16,
     kFail,
     EINVAL,
     1,
     le32({0x41})},
    {"incomplete, replace",
     ICV_STR_REPLACE_INVALID,
     {0x41, 0, 0, 0, 0x60},
     16,
     1,
     0,
     0,
     le32({0x41, 0xFFFD})},
    {"illegal", 0, le32({0x0260, 0x80}), 16, kFail, EILSEQ, 4, le32({0x3042})},
    {"policy bits are cleared",
     CONV_ILLEGAL_DISCARD,
     le32({0x80}),
     16,
     kFail,
     EILSEQ,
     4,
     {}},
    {"no room", 0, le32({0x0260}), 3, kFail, E2BIG, 4, {}},
};

TEST(PckToUtf32, OneShot) { vt::utf32_output::expect_one_shot(kStrCases); }

}  // namespace
