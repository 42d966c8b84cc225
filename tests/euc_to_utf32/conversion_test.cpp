// The wchar_t-eucJP to UTF-32 module through its exported entry points: the
// code sets, codes without mapping under every non-identical policy,
// illegal units under every illegal policy, incomplete tails, hex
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

// eucwchar values: code set 1 is 0x30000000 | b << 7 | c, code set 3 is
// 0x20000000 | b << 7 | c, code set 2 is 0x10000000 | c, with the EUC-JP
// bytes' low 7 bits as b and c. 0x300014A1 is JIS X 0208 row 9, which holds
// no character.
const Case kCases[] = {
    {"ASCII", 0, le32({0x41}), 8, 0, 0, 4, le32({0x41}), 0},
    {"code set 2, half-width katakana", 0, le32({0x10000031}), 8, 0, 0, 4,
     le32({0xFF71}), 0},
    {"code set 1, JIS X 0208", 0, le32({0x30001222}), 8, 0, 0, 4,
     le32({0x3042}), 0},
    {"code set 3, numero sign", 0, le32({0x20001171}), 8, 0, 0, 4,
     le32({0x2116}), 0},
    {"user-defined JIS X 0212", 0, le32({0x20003F7E}), 8, 0, 0, 4,
     le32({0xE757}), 0},
    {"shared 0xA1C2", 0, le32({0x300010C2}), 8, 0, 0, 4, le32({0x2016}), 0},
    {"bits the reader does not examine", 0, le32({0xC0200041}), 8, 0, 0, 4,
     le32({0x41}), 0},
    {"no mapping", 0, le32({0x300014A1}), 8, 1, 0, 4, kFFFD, 1},
    {"no mapping: single byte 0x80", 0, le32({0x80}), 8, 1, 0, 4, kFFFD, 1},
    {"no mapping, discard",
     CONV_NON_IDENTICAL_DISCARD,
     le32({0x85}),
     8,
     1,
     0,
     4,
     {},
     1},
    {"no mapping, hex", CONV_NON_IDENTICAL_REPLACE_HEX, le32({0x300014A1}), 96,
     1, 0, 4, wide("NI--A1NI--14NI--00NI--30"), 1},
    {"no mapping, hex without room",
     CONV_NON_IDENTICAL_REPLACE_HEX,
     le32({0x300014A1}),
     95,
     kFail,
     E2BIG,
     0,
     {},
     1},
    {"no mapping, no room: not counted",
     0,
     le32({0x80}),
     3,
     kFail,
     E2BIG,
     0,
     {},
     0},
    {"illegal: empty field", 0, le32({0x41, 0x30000000}), 8, kFail, EILSEQ, 4,
     le32({0x41}), 0},
    {"illegal: bit 14 set",
     0,
     le32({0x30004000 | 0x1222}),
     8,
     kFail,
     EILSEQ,
     0,
     {},
     0},
    {"illegal, discard", CONV_ILLEGAL_DISCARD, le32({0x100, 0x41}), 8, 0,
     EILSEQ, 8, le32({0x41}), 0},
    {"illegal, hex", CONV_ILLEGAL_REPLACE_HEX, le32({0x1000007F}), 96, 0,
     EILSEQ, 4, wide("IL--7FIL--00IL--00IL--10"), 0},
    {"illegal, hex without room",
     CONV_ILLEGAL_REPLACE_HEX,
     le32({0x1000007F}),
     95,
     kFail,
     E2BIG,
     0,
     {},
     0},
    {"illegal, replace with a non-identical bit",
     CONV_REPLACE_INVALID | CONV_NON_IDENTICAL_DISCARD, le32({0x100}), 16, 4,
     EILSEQ, 4, repeat(kFFFD, 4), 4},
    {"incomplete",
     0,
     {0x41, 0, 0, 0, 0x22, 0x12, 0},
     8,
     kFail,
     EINVAL,
     4,
     le32({0x41}),
     0},
    {"incomplete, replace", CONV_REPLACE_INVALID, {0x22}, 8, 1, 0, 1, kFFFD, 1},
    {"hex notation restored",
     CONV_NON_IDENTICAL_RESTORE_HEX,
     wide("IL--A4"),
     8,
     0,
     0,
     24,
     {0xA4},
     0},
    {"room runs out between characters", 0, le32({0x41, 0x30001222}), 7, kFail,
     E2BIG, 4, le32({0x41}), 0},
};

TEST(EucToUtf32, Cases) { vt::utf32_output::expect_cases(kCases); }

TEST(EucToUtf32, RetryAfterFullOutputCountsOnce) {
  vt::utf32_output::expect_retry_counts_once(0x300014A1);
}

TEST(EucToUtf32, OpenAndResetLeaveUFFFDAsReplacement) {
  vt::utf8_output::expect_open_and_reset_leave_fffd(
      CONV_REPLACE_INVALID | CONV_ILLEGAL_REPLACE_HEX, 0x80);
}

TEST(EucToUtf32, PiecesAndSmallRoomsGiveTheWholeConversion) {
  vt::utf32_output::expect_pieces_give_the_whole(
      le32({0x30001222, 0x41, 0x10000031, 0x300014A1, 0x20001171, 0x100,
            0x30001222}),
      CONV_NON_IDENTICAL_REPLACE_HEX | CONV_ILLEGAL_DISCARD, 1,
      cat(cat(le32({0x3042, 0x41, 0xFF71}), wide("NI--A1NI--14NI--00NI--30")),
          le32({0x2116, 0x3042})));
}

const StrCase kStrCases[] = {
    {"NUL ends the string", 0, le32({0x41, 0x00, 0x42}), 16, 0, 0, 8,
     le32({0x41})},
    {"NUL converted", ICV_STR_IGNORE_NULL, le32({0x41, 0x00, 0x42}), 16, 0, 0,
     0, le32({0x41, 0x00, 0x42})},
    {"no mapping", 0, le32({0x80}), 16, 1, 0, 0, kFFFD},
    {"incomplete, replace",
     ICV_STR_REPLACE_INVALID,
     {0x41, 0, 0, 0, 0x22},
     16,
     1,
     0,
     0,
     le32({0x41, 0xFFFD})},
    {"illegal", 0, le32({0x30001222, 0x100}), 16, kFail, EILSEQ, 4,
     le32({0x3042})},
};

TEST(EucToUtf32, OneShot) { vt::utf32_output::expect_one_shot(kStrCases); }

}  // namespace
