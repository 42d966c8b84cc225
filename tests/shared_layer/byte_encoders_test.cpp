// Byte-stream replacement and hex restoration, through the shared object.
#include <gtest/gtest.h>

#include <cerrno>

#include "shared_layer_util.h"

namespace {

using namespace shared_test;

// One call and its expected text. Flags 0 and 0x10 give the IL marker while 1, 0x11 and 0x20 give
// NI, so bit 0x10 alone does not change the marker and a bit outside the lowest one can.
struct HexCase {
  unsigned char byte;
  int flag;
  const char *text;
};

TEST(ReplaceHexAscii, WritesSixBytesWithMarkerByFlag) {
  const HexCase cases[] = {
      {0xA4, 0, "IL--A4"},    {0xA4, 0x10, "IL--A4"}, {0xA4, 1, "NI--A4"},
      {0xA4, 0x11, "NI--A4"}, {0xA4, 0x20, "NI--A4"}, {0x0F, 0, "IL--0F"},
      {0x00, 0, "IL--00"},    {0xFF, 1, "NI--FF"},    {0x9A, 0, "IL--9A"},
  };
  for (const HexCase &c : cases) {
    SCOPED_TRACE(c.text);
    icv_state cd = descriptor(0);
    unsigned char in[1] = {0};
    // The cursor starts just past a zero byte that differs from most of the reported bytes, so the
    // digits have to come from the byte argument and not from the input behind the cursor.
    unsigned char *inp = in + 1;
    OutBuf out(6);
    ASSERT_EQ(
        __replace_hex_ascii(c.byte, &inp, &out.ptr, &out.left, &cd, c.flag), 0);
    EXPECT_EQ(out.written(), ascii(c.text));
    EXPECT_EQ(out.left, 0u);
    EXPECT_EQ(inp, in + 1);
    // Writing a notation leaves the count alone, unlike __replace_invalid_ascii, which adds one on
    // every call tested below.
    EXPECT_EQ(cd.irreversible_count, 0u);
  }
}

// Rooms 0 to 5 are all below the six bytes of a notation. A partial one such as "IL-" must not
// appear, because the room is checked for the whole text first.
TEST(ReplaceHexAscii, ShortRoomStoresNothing) {
  for (size_t room = 0; room < 6; ++room) {
    SCOPED_TRACE(room);
    icv_state cd = descriptor(0);
    unsigned char *inp = nullptr;
    OutBuf out(room);
    errno = 0;
    EXPECT_EQ(__replace_hex_ascii(0xA4, &inp, &out.ptr, &out.left, &cd, 0), -1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_TRUE(out.untouched());
  }
}

// A history that ends with ESC $ B before the reported byte: the sequence is
// repeated through the module's hook (wide characters here) ahead of the
// notation, and the two go out together or not at all.
TEST(ReplaceHexAscii, RepeatsEscapeSequenceFromHistory) {
  esc_history_buf hist;
  __clearbuf(&hist);
  // The reported byte 0x41 is itself the last entry of the history. The three bytes before it come
  // out as wide notations, and 0x41 follows once, as plain ASCII.
  for (unsigned char b : {0x1B, 0x24, 0x42, 0x41}) __putbuf(&hist, b);
  const Bytes expected = concat({wide_text("IL--1B"), wide_text("IL--24"),
                                 wide_text("IL--42"), ascii("IL--41")});
  {
    icv_state cd = descriptor(0);
    cd.esc_history = &hist;
    unsigned char *inp = nullptr;
    OutBuf out(expected.size());
    ASSERT_EQ(__replace_hex_ascii(0x41, &inp, &out.ptr, &out.left, &cd, 0), 0);
    EXPECT_EQ(out.written(), expected);
  }
  {
    icv_state cd = descriptor(0);
    cd.esc_history = &hist;
    unsigned char *inp = nullptr;
    // One byte short of the total, so the wide part alone would fit. The call must still fail as a
    // whole, with cursor and room back at their starting values; the buffer bytes are not compared
    // here.
    OutBuf out(expected.size() - 1);
    errno = 0;
    EXPECT_EQ(__replace_hex_ascii(0x41, &inp, &out.ptr, &out.left, &cd, 0), -1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_EQ(out.ptr, out.mem.get());
    EXPECT_EQ(out.left, out.size);
  }
  {
    // A continuation byte does not consult the history.
    icv_state cd = descriptor(0);
    cd.esc_history = &hist;
    unsigned char *inp = nullptr;
    OutBuf out(6);
    // Flag 0x11 joins the NI marker with the continuation bit 0x10. Six bytes of room are enough
    // only because the escape sequence is not repeated.
    ASSERT_EQ(__replace_hex_ascii(0x41, &inp, &out.ptr, &out.left, &cd, 0x11),
              0);
    EXPECT_EQ(out.written(), ascii("NI--41"));
  }
}

// Leading zero bytes are dropped and at most three bytes are written: 0x100 gives 01 00, 0x10000
// gives 01 00 00, and 0x12345678 loses its top byte and gives 34 56 78. Zero still gives one byte.
TEST(ReplaceInvalidAscii, WritesLowBytesMostSignificantFirst) {
  const struct {
    uint32_t rc;
    Bytes bytes;
  } cases[] = {
      {0x3F, {0x3F}},
      {0xFF, {0xFF}},
      {0x00, {0x00}},
      {0x100, {0x01, 0x00}},
      {0xA1A1, {0xA1, 0xA1}},
      {0xFFFF, {0xFF, 0xFF}},
      {0x10000, {0x01, 0x00, 0x00}},
      {0x8FA2B7, {0x8F, 0xA2, 0xB7}},
      {0x12345678, {0x34, 0x56, 0x78}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rc);
    icv_state cd = descriptor(0, c.rc);
    OutBuf out(c.bytes.size());
    ASSERT_EQ(__replace_invalid_ascii(&out.ptr, &out.left, &cd), 0);
    EXPECT_EQ(out.written(), c.bytes);
    EXPECT_EQ(out.left, 0u);
    EXPECT_EQ(cd.irreversible_count, 1u);
  }
}

TEST(ReplaceInvalidAscii, ShortRoomFailsButCounts) {
  const struct {
    uint32_t rc;
    size_t room;
  } cases[] = {{0x3F, 0}, {0xA1A1, 1}, {0xA1A1, 0}, {0x8FA2B7, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rc);
    icv_state cd = descriptor(0, c.rc);
    // Starting at 7 shows that the failed call adds one to the count and does not set it. A caller
    // that repeats the call with more room therefore counts the same character twice.
    cd.irreversible_count = 7;
    OutBuf out(c.room);
    errno = 0;
    EXPECT_EQ(__replace_invalid_ascii(&out.ptr, &out.left, &cd), -1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_TRUE(out.untouched());
    EXPECT_EQ(cd.irreversible_count, 8u);
  }
}

// The call is made with the cursor already past the first letter. "NI--4A" and "LI--4A" both leave
// "I--4A" ahead, so telling them apart takes a look at the byte before the cursor, which must be
// readable.
TEST(RestoreHexAscii, RestoresOnlyEnabledMarkers) {
  constexpr uint32_t kIl = CONV_ILLEGAL_RESTORE_HEX;
  constexpr uint32_t kNi = CONV_NON_IDENTICAL_RESTORE_HEX;
  const struct {
    const char *text;
    uint32_t behavior;
    int byte;  // -1: not restored
  } cases[] = {
      {"IL--4A", kIl, 0x4A},     {"IL--4A", kIl | kNi, 0x4A},
      {"IL--4A", kNi, -1},       {"NI--4A", kNi, 0x4A},
      {"NI--4A", kIl, -1},       {"NI--4a", kIl | kNi, -1},
      {"IL--g0", kIl | kNi, -1}, {"IL--0F", kIl, 0x0F},
      {"NI--FF", kNi, 0xFF},     {"IL-+4A", kIl | kNi, -1},
      {"LI--4A", kIl | kNi, -1}, {"IL--4A", 0, -1},
      {"NI--:0", kIl | kNi, -1}, {"NI--@0", kIl | kNi, -1},
  };
  // Digits are 0-9 and capital A-F only. The refused ones include ':' and '@', the neighbours of
  // '9' and 'A' in ASCII, and lower-case 'a'.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.behavior));
    icv_state cd = descriptor(c.behavior);
    InBuf in(ascii(c.text));
    in.ptr += 1;
    in.left -= 1;
    OutBuf out(1);
    const ssize_t r =
        __restore_hex_ascii(&in.ptr, &in.left, &out.ptr, &out.left, &cd);
    if (c.byte < 0) {
      // Zero means no notation was found. Nothing is consumed or written, so the caller can still
      // convert the first letter as an ordinary character.
      EXPECT_EQ(r, 0);
      EXPECT_EQ(in.ptr, in.begin() + 1);
      EXPECT_EQ(in.left, 5u);
      EXPECT_TRUE(out.untouched());
    } else {
      // On success the five remaining characters are consumed and one byte is stored: "IL--4A"
      // becomes 0x4A.
      EXPECT_EQ(r, 1);
      EXPECT_EQ(out.written(), Bytes{static_cast<unsigned char>(c.byte)});
      EXPECT_EQ(out.left, 0u);
      EXPECT_EQ(in.ptr, in.end());
      EXPECT_EQ(in.left, 0u);
    }
  }
}

// A valid notation with no room for its byte returns -1, not 0, and keeps the cursor in place, so
// the same call can be repeated with more room.
TEST(RestoreHexAscii, NoOutputRoomFailsWithNothingChanged) {
  icv_state cd = descriptor(CONV_ILLEGAL_RESTORE_HEX);
  InBuf in(ascii("IL--4A"));
  in.ptr += 1;
  in.left -= 1;
  OutBuf out(0);
  errno = 0;
  EXPECT_EQ(__restore_hex_ascii(&in.ptr, &in.left, &out.ptr, &out.left, &cd),
            -1);
  EXPECT_EQ(errno, E2BIG);
  EXPECT_EQ(in.ptr, in.begin() + 1);
  EXPECT_EQ(in.left, 5u);
  EXPECT_TRUE(out.untouched());
}

// A notation cut short by the input count is not read past the count: the
// buffer ends where the count does.
TEST(RestoreHexAscii, FewerThanFiveBytesLeftIsNotANotation) {
  // Lengths 1 to 5 leave 0 to 4 bytes after the first letter. Even "L--4", one digit short, is
  // reported as no notation and not as an error.
  for (size_t len = 1; len <= 5; ++len) {
    SCOPED_TRACE(len);
    icv_state cd = descriptor(CONV_RESTORE_HEX_MASK);
    InBuf in(ascii(std::string("IL--4A").substr(0, len)));
    in.ptr += 1;
    in.left -= 1;
    OutBuf out(1);
    EXPECT_EQ(__restore_hex_ascii(&in.ptr, &in.left, &out.ptr, &out.left, &cd),
              0);
    EXPECT_EQ(in.ptr, in.begin() + 1);
    EXPECT_EQ(in.left, len - 1);
    EXPECT_TRUE(out.untouched());
  }
}

}  // namespace
