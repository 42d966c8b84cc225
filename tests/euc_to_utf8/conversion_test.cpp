// The wchar_t-eucJP to UTF-8 module through its exported entry points: the
// code sets, the shared codes, codes without mapping (among them the single
// bytes 0x80 to 0xFF) under every non-identical policy, illegal units,
// incomplete tails, hex restoration, room, reset, a stream cut into pieces
// and the one-shot call (the checks of utf8_output_check.h, with this
// module's units).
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

// eucwchar values: code set 1 is 0x30000000 | b << 7 | c, code set 3 is
// 0x20000000 | b << 7 | c, code set 2 is 0x10000000 | c, with the EUC-JP
// bytes' low 7 bits as b and c. 0x300014A1 is JIS X 0208 row 9, which holds
// no character.
const Case kCases[] = {
    {"ASCII", 0, le32({0x41}), 8, 0, 0, 4, "A"},
    {"code set 2, half-width katakana", 0, le32({0x10000031}), 8, 0, 0, 4,
     "\xEF\xBD\xB1"},
    {"code set 1, JIS X 0208", 0, le32({0x30001222}), 8, 0, 0, 4,
     "\xE3\x81\x82"},
    {"code set 3, JIS X 0212 tilde", 0, le32({0x20001137}), 8, 0, 0, 4,
     "\xEF\xBD\x9E"},
    {"code set 3, numero sign", 0, le32({0x20001171}), 8, 0, 0, 4,
     "\xE2\x84\x96"},
    {"NEC row 13", 0, le32({0x300016A1}), 8, 0, 0, 4, "\xE2\x91\xA0"},
    {"IBM area 0xF42E", 0, le32({0x20003A2E}), 8, 0, 0, 4, "\xE7\x82\xBB"},
    {"user-defined JIS X 0208", 0, le32({0x30003AA1}), 8, 0, 0, 4,
     "\xEE\x80\x80"},
    {"user-defined JIS X 0212", 0, le32({0x20003F7E}), 8, 0, 0, 4,
     "\xEE\x9D\x97"},
    {"shared 0x5C", 0, le32({0x5C}), 8, 0, 0, 4, "\\"},
    {"shared 0xA1C2", 0, le32({0x300010C2}), 8, 0, 0, 4, "\xE2\x80\x96"},
    {"shared 0xA1DD", 0, le32({0x300010DD}), 8, 0, 0, 4, "\xE2\x88\x92"},
    {"shared 0xA243", 0, le32({0x20001143}), 8, 0, 0, 4, "\xC2\xA6"},
    {"bits the reader does not examine", 0, le32({0xC0200041}), 8, 0, 0, 4,
     "A"},
    {"no mapping", 0, le32({0x300014A1}), 8, 1, 0, 4, kFFFD},
    {"no mapping: code set 2 above 0xDF", 0, le32({0x10000060}), 8, 1, 0, 4,
     kFFFD},
    {"no mapping: single byte 0x80", 0, le32({0x80}), 8, 1, 0, 4, kFFFD},
    {"no mapping: single byte 0xFF", 0, le32({0xFF}), 8, 1, 0, 4, kFFFD},
    {"no mapping, discard", CONV_NON_IDENTICAL_DISCARD, le32({0x85}), 8, 1, 0,
     4, ""},
    {"no mapping, translit", CONV_NON_IDENTICAL_TRANSLIT, le32({0x300014A1}), 8,
     1, 0, 4, ""},
    {"no mapping, hex", CONV_NON_IDENTICAL_REPLACE_HEX, le32({0x300014A1}), 32,
     1, 0, 4, "NI--A1NI--14NI--00NI--30"},
    {"single byte, hex", CONV_NON_IDENTICAL_REPLACE_HEX, le32({0xA4}), 32, 1, 0,
     4, "NI--A4NI--00NI--00NI--00"},
    {"no mapping, restore bit only", CONV_NON_IDENTICAL_RESTORE_HEX,
     le32({0x300014A1}), 8, 1, 0, 4, kFFFD},
    {"no mapping, no room: not counted", 0, le32({0x300014A1}), 2, kFail, E2BIG,
     0, ""},
    {"no mapping, hex without room", CONV_NON_IDENTICAL_REPLACE_HEX,
     le32({0x300014A1}), 23, kFail, E2BIG, 0, ""},
    {"illegal: code set 0 above 0xFF", 0, le32({0x41, 0x100}), 8, kFail, EILSEQ,
     4, "A"},
    {"illegal: code set 1 column 0", 0, le32({0x30001200}), 8, kFail, EILSEQ, 0,
     ""},
    {"illegal: code set 1 column 0x7F", 0, le32({0x3000127F}), 8, kFail, EILSEQ,
     0, ""},
    {"illegal: code set 2 below 0x21", 0, le32({0x10000020}), 8, kFail, EILSEQ,
     0, ""},
    {"illegal: code set 3 column 0", 0, le32({0x20001100}), 8, kFail, EILSEQ, 0,
     ""},
    {"illegal: code set 3 with bits 14-20", 0, le32({0x20005137}), 8, kFail,
     EILSEQ, 0, ""},
    {"illegal, discard", CONV_ILLEGAL_DISCARD, le32({0x100, 0x41}), 8, 0,
     EILSEQ, 8, "A"},
    {"illegal, hex", CONV_ILLEGAL_REPLACE_HEX, le32({0x30001200}), 32, 0,
     EILSEQ, 4, "IL--00IL--12IL--00IL--30"},
    {"illegal, replace", CONV_REPLACE_INVALID, le32({0x100}), 16, 4, EILSEQ, 4,
     kFFFD + kFFFD + kFFFD + kFFFD},
    // U+FFFD under a non-identical policy: each replacement reports the byte
    // before the input pointer, the unit's last, as non-identical.
    {"illegal, replace with hex",
     CONV_REPLACE_INVALID | CONV_NON_IDENTICAL_REPLACE_HEX, le32({0x30001200}),
     32, 4, EILSEQ, 4, "NI--30NI--30NI--30NI--30"},
    {"illegal, hex without room", CONV_ILLEGAL_REPLACE_HEX, le32({0x100}), 23,
     kFail, E2BIG, 0, ""},
    {"incomplete", 0, {0x41, 0, 0, 0, 0x22, 0x12}, 8, kFail, EINVAL, 4, "A"},
    {"incomplete, replace",
     CONV_REPLACE_INVALID,
     {0x22, 0x12, 0x00},
     8,
     1,
     0,
     3,
     kFFFD},
    {"hex notation restored", CONV_NON_IDENTICAL_RESTORE_HEX,
     vt::wide("NI--4A"), 8, 0, 0, 24, "J"},
    {"notation cut short stays text", CONV_ILLEGAL_RESTORE_HEX,
     vt::wide("IL--4"), 8, 0, 0, 20, "IL--4"},
    {"room runs out between characters", 0, le32({0x41, 0x30001222}), 3, kFail,
     E2BIG, 4, "A"},
};

// A row reads as name, behaviour bits, input, output room in bytes, result, errno, bytes consumed
// and output. Several rooms sit one byte below what is needed: the hex form of 0x300014A1 is one
// six-byte notation for each of its little-endian bytes A1 14 00 30, 24 bytes in all, so a room of
// 23 gives E2BIG with nothing consumed or written. Units before a failing one keep their effect:
// {0x41, 0x100} consumes 4 bytes and leaves "A" in the output.
TEST(EucToUtf8, Cases) { vt::utf8_output::expect_cases(kCases); }

// Both units lack a mapping, 0x85 as a single byte and 0x300014A1 as a position in the empty row
// 9. A replacement that finds no room leaves its unit unread and uncounted, as the row with room 2
// in kCases shows, so a caller has to pass the same unit again. Counting it at the failed attempt
// too would report 2 for one unit.
TEST(EucToUtf8, RetryAfterFullOutputCountsOnce) {
  vt::utf8_output::expect_retry_counts_once(0x85, 0x300014A1);
}

// 0x85 has no mapping, so converting it writes the replacement character, and a wrong one would
// show in the output.
TEST(EucToUtf8, OpenAndResetLeaveUFFFDAsReplacement) {
  vt::utf8_output::expect_open_and_reset_leave_fffd(CONV_REPLACE_INVALID, 0x85);
}

// The stream mixes outputs of one, three and 24 bytes with a unit that is dropped, so cuts and
// small rooms can fall inside a unit, between units and before a long replacement.
TEST(EucToUtf8, PiecesAndSmallRoomsGiveTheWholeConversion) {
  // The count of 2 comes from 0x85 and 0x300014A1, each written as four notations. 0x100 is
  // illegal and discarded, which adds neither output nor count. The expected text starts a new
  // literal before "A" because a hex escape takes every hex digit that follows, so \x82A would be
  // read as one escape.
  vt::utf8_output::expect_pieces_give_the_whole(
      le32({0x30001222, 0x41, 0x10000031, 0x85, 0x20001137, 0x300014A1, 0x100,
            0x300016A1}),
      CONV_NON_IDENTICAL_REPLACE_HEX | CONV_ILLEGAL_DISCARD, 2,
      "\xE3\x81\x82"
      "A\xEF\xBD\xB1NI--85NI--00NI--00NI--00\xEF\xBD\x9E"
      "NI--A1NI--14NI--00NI--30\xE2\x91\xA0");
}

// The number before the output is the input length left, not the bytes consumed. A NUL that ends
// the string stays unread: of the 12 bytes of {0x41, 0x00, 0x42}, 8 are left. 0x00200000 ends it
// as well because the reader ignores that bit. The result with ICV_STR_IGNORE_NULL is built with
// an explicit length, since a std::string made from the bare literal would stop at the NUL.
const StrCase kStrCases[] = {
    {"NUL ends the string", 0, le32({0x41, 0x00, 0x42}), 16, 0, 0, 8, "A"},
    {"a unit read as NUL ends it too", 0, le32({0x41, 0x00200000, 0x42}), 16, 0,
     0, 8, "A"},
    {"NUL converted", ICV_STR_IGNORE_NULL, le32({0x41, 0x00, 0x42}), 16, 0, 0,
     0, std::string("A\0B", 3)},
    {"no mapping", 0, le32({0x85}), 16, 1, 0, 0, kFFFD},
    {"incomplete", 0, {0x41, 0, 0, 0, 0x22}, 16, kFail, EINVAL, 1, "A"},
    {"incomplete, replace",
     ICV_STR_REPLACE_INVALID,
     {0x41, 0, 0, 0, 0x22},
     16,
     1,
     0,
     0,
     "A" + kFFFD},
    {"illegal", 0, le32({0x30001222, 0x100}), 16, kFail, EILSEQ, 4,
     "\xE3\x81\x82"},
    {"policy bits are cleared", CONV_ILLEGAL_DISCARD, le32({0x100}), 16, kFail,
     EILSEQ, 4, ""},
    {"no room", 0, le32({0x30001222}), 2, kFail, E2BIG, 4, ""},
};

// The call takes flags where a descriptor has its behaviour word, and CONV_ILLEGAL_DISCARD has no
// effect among them: 0x100 still fails with EILSEQ and its 4 bytes left.
TEST(EucToUtf8, OneShot) { vt::utf8_output::expect_one_shot(kStrCases); }

}  // namespace
