// UTF-8 replacement and hex notation, through the shared object. The module
// binds the policy hooks to its wide-character encoders, so a non-identical
// byte handed on by __replace_invalid_utf32 comes out as wide characters.
#include <gtest/gtest.h>

#include <cerrno>

#include "shared_layer_util.h"

namespace {

using namespace shared_test;

// Checks what the hex and replacement writers put out, how far they move the cursors and what they
// leave alone when they fail. The hex writer turns one byte into a six-character ASCII notation.
// The replacement writer encodes the descriptor's replacement character as UTF-8, but hands U+FFFD
// to the hook when a non-identical policy is set. Calls that should succeed get exactly the room
// their output needs.
TEST(ReplaceHexUtf32, WritesSixAsciiBytes) {
  const struct {
    unsigned char byte;
    // Only the lowest bit picks the prefix: 0 and 0x10 give IL, 1 and 0x11 give NI.
    int flag;
    const char *text;
  } cases[] = {
      {0xA4, 0, "IL--A4"},    {0xA4, 0x10, "IL--A4"}, {0xA4, 1, "NI--A4"},
      {0xA4, 0x11, "NI--A4"}, {0x0F, 0, "IL--0F"},    {0xFF, 1, "NI--FF"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    icv_state cd = descriptor(0);
    unsigned char *inp = nullptr;
    OutBuf out(6);
    ASSERT_EQ(
        __replace_hex_utf32(c.byte, &inp, &out.ptr, &out.left, &cd, c.flag), 0);
    EXPECT_EQ(out.written(), ascii(c.text));
    EXPECT_EQ(out.left, 0u);
    EXPECT_EQ(cd.irreversible_count, 0u);
  }
}

TEST(ReplaceHexUtf32, ShortRoomStoresNothing) {
  // The notation is stored whole or not at all: with 5 of its 6 bytes free, the buffer still keeps
  // its fill.
  for (size_t room = 0; room < 6; ++room) {
    SCOPED_TRACE(room);
    icv_state cd = descriptor(0);
    unsigned char *inp = nullptr;
    OutBuf out(room);
    errno = 0;
    EXPECT_EQ(__replace_hex_utf32(0xA4, &inp, &out.ptr, &out.left, &cd, 0), -1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_TRUE(out.untouched());
  }
}

TEST(ReplaceHexUtf32, RepeatsEscapeSequenceFromHistory) {
  esc_history_buf hist;
  __clearbuf(&hist);
  // The last byte put in is the one passed to the call. The three before it come out first, as
  // wide notations of 24 bytes each, then 0x99 as 6 ASCII bytes: 78 in all.
  for (unsigned char b : {0x1B, 0x28, 0x4A, 0x99}) __putbuf(&hist, b);
  icv_state cd = descriptor(0);
  cd.esc_history = &hist;
  const Bytes expected = concat({wide_text("NI--1B"), wide_text("NI--28"),
                                 wide_text("NI--4A"), ascii("NI--99")});
  unsigned char *inp = nullptr;
  OutBuf out(expected.size());
  ASSERT_EQ(__replace_hex_utf32(0x99, &inp, &out.ptr, &out.left, &cd, 1), 0);
  EXPECT_EQ(out.written(), expected);
}

struct InvalidCase {
  const char *name;
  uint32_t behavior;
  uint32_t rc;
  size_t room;
  ssize_t result;
  int err;  // errno after a failure
  Bytes bytes;
  uint64_t counted;
};

TEST(ReplaceInvalidUtf32, WritesReplacementOrHandsOverToNonIdentical) {
  const InvalidCase cases[] = {
      {"question mark", 0, 0x3F, 1, 0, 0, {0x3F}, 0},
      {"two-byte", 0, 0xE9, 2, 0, 0, {0xC3, 0xA9}, 0},
      {"U+FFFD", 0, 0xFFFD, 3, 0, 0, {0xEF, 0xBF, 0xBD}, 1},
      {"U+FFFD, illegal bits only",
       CONV_ILLEGAL_REPLACE_HEX,
       0xFFFD,
       3,
       0,
       0,
       {0xEF, 0xBF, 0xBD},
       1},
      {"U+FFFD discard", CONV_NON_IDENTICAL_DISCARD, 0xFFFD, 0, 0, 0, {}, 1},
      {"U+FFFD translit", CONV_NON_IDENTICAL_TRANSLIT, 0xFFFD, 0, 0, 0, {}, 1},
      {"U+FFFD hex", CONV_NON_IDENTICAL_REPLACE_HEX, 0xFFFD, 24, 0, 0,
       wide_text("NI--80"), 1},
      {"'?' under hex",
       CONV_NON_IDENTICAL_REPLACE_HEX,
       0x3F,
       1,
       0,
       0,
       {0x3F},
       0},
      {"U+FFFD short", 0, 0xFFFD, 2, -1, E2BIG, {}, 0},
      {"U+FFFD hex short",
       CONV_NON_IDENTICAL_REPLACE_HEX,
       0xFFFD,
       23,
       -1,
       E2BIG,
       {},
       1},
      {"surrogate", 0, 0xD800, 8, -1, EILSEQ, {}, 0},
      {"above U+10FFFF", 0, 0x110000, 8, -1, EILSEQ, {}, 0},
      {"surrogate under hex",
       CONV_NON_IDENTICAL_REPLACE_HEX,
       0xDFFF,
       8,
       -1,
       EILSEQ,
       {},
       0},
  };
  for (const InvalidCase &c : cases) {
    SCOPED_TRACE(c.name);
    icv_state cd = descriptor(c.behavior, c.rc);
    InBuf in({0x41, 0x80});
    // The cursor stands just past the byte being replaced, as the hook finds that byte by looking
    // back: 0x80 here, hence NI--80 in the hex case.
    in.ptr = in.end();
    OutBuf out(c.room);
    errno = 0;
    ASSERT_EQ(__replace_invalid_utf32(&in.ptr, &out.ptr, &out.left, &cd),
              c.result);
    EXPECT_EQ(in.ptr, in.end());
    // Compared on failure too: a hook that lacks room (23 bytes for 24) still leaves a count of 1,
    // while a direct write of U+FFFD that lacks room leaves 0.
    EXPECT_EQ(cd.irreversible_count, c.counted);
    if (c.result == -1) {
      EXPECT_EQ(errno, c.err);
      EXPECT_TRUE(out.untouched());
    } else {
      EXPECT_EQ(out.written(), c.bytes);
      EXPECT_EQ(out.left, c.room - c.bytes.size());
    }
  }
}

}  // namespace
