// Policy dispatch, hex notation, escape history and the wide-character
// encoders, called through the shared object with real buffers.
#include <gtest/gtest.h>

#include <functional>

#include "test_util.h"

namespace {

using vt::Bytes;
using vt::Descriptor;
using vt::wide;

// What a writer did to an output buffer of exactly `room` bytes.
struct Written {
  ssize_t result;
  int err;
  Bytes out;        // the bytes the cursors report
  bool consistent;  // pointer and count moved together
  // True while each byte past the reported position still holds the 0xEE fill, so a store made
  // without moving the cursors shows up here.
  bool untouched_tail;
};

using Writer = std::function<ssize_t(unsigned char **, size_t *)>;

// Hands the writer a heap buffer of exactly `room` bytes and records what it did. The number of
// bytes written is taken from how far the pointer moved, not from the return value, so a call that
// fails can still be seen to have written something.
Written write_with_room(size_t room, const Writer &w) {
  std::vector<unsigned char> buf(room, 0xEE);
  unsigned char *out = buf.data();
  size_t left = room;
  // errno is cleared so that a value left by an earlier call cannot pass for this one's.
  errno = 0;
  Written r{};
  r.result = w(&out, &left);
  r.err = errno;
  const size_t n = static_cast<size_t>(out - buf.data());
  // The pointer gives n and the count gives left, so the two must add up: 96 bytes written into
  // 200 must leave 104.
  r.consistent = n + left == room;
  r.out.assign(buf.begin(), buf.begin() + static_cast<long>(n));
  r.untouched_tail = true;
  for (size_t i = n; i < room; ++i) r.untouched_tail &= buf[i] == 0xEE;
  return r;
}

// The surrogate 0xD800 as a little-endian UTF-32 unit, which is not a legal character.
const Bytes kIllegalUnit = {0x00, 0xD8, 0x00, 0x00};

// Calls __icv_illegal on the four bytes of kIllegalUnit, which lie just
// before the input pointer, as a reader passes them.
Written illegal(icv_state *cd, size_t room, int n = 4) {
  Bytes in = kIllegalUnit;
  return write_with_room(room, [&](unsigned char **o, size_t *ol) {
    // The pointer stands one past the last byte and no input is left, so the bytes to report can
    // only be found by looking back n bytes. The checks after the call hold it to moving neither
    // the pointer nor the count.
    unsigned char *ip = in.data() + in.size();
    size_t inleft = 0;
    const ssize_t r = __icv_illegal(&ip, &inleft, o, ol, cd, n);
    EXPECT_EQ(ip, in.data() + in.size());
    EXPECT_EQ(inleft, 0u);
    return r;
  });
}

// Same arrangement as for illegal bytes, but the byte count passed is the size of `bytes`, so one
// helper serves characters of one, two and four bytes.
Written non_identical(icv_state *cd, const Bytes &bytes, size_t room) {
  Bytes in = bytes;
  return write_with_room(room, [&](unsigned char **o, size_t *ol) {
    unsigned char *ip = in.data() + in.size();
    const ssize_t r =
        __icv_non_identical(&ip, o, ol, cd, static_cast<int>(in.size()));
    EXPECT_EQ(ip, in.data() + in.size());
    return r;
  });
}

// One notation for each of the four bytes, in memory order: 4 notations of 6 wide characters of 4
// bytes, 96 bytes in all.
const Bytes kIllegalAsHex = wide("IL--00IL--D8IL--00IL--00");

// The combined cases fix the precedence: discard beats hex and replacement, and hex beats
// replacement. With no policy bit nothing is written, and the result is 0 in every case.
TEST(Illegal, PolicyOrderAndOutput) {
  struct Case {
    int behavior;
    Bytes out;
    uint64_t count;
  } cases[] = {
      {CONV_ILLEGAL_DISCARD, {}, 0},
      {CONV_ILLEGAL_DISCARD | CONV_ILLEGAL_REPLACE_HEX, {}, 0},
      {CONV_ILLEGAL_DISCARD | CONV_REPLACE_INVALID, {}, 0},
      {CONV_ILLEGAL_REPLACE_HEX, kIllegalAsHex, 0},
      {CONV_ILLEGAL_REPLACE_HEX | CONV_REPLACE_INVALID, kIllegalAsHex, 0},
      {CONV_REPLACE_INVALID, wide("????"), 4},
      {0, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.behavior);
    Descriptor d(c.behavior);
    Written w = illegal(d.get(), 200);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(vt::hex(w.out), vt::hex(c.out));
    EXPECT_TRUE(w.consistent);
    // Only replacement counts, once for each byte, hence 4 for the one illegal unit; discarding
    // and hex notation leave the count alone.
    EXPECT_EQ(d->irreversible_count, c.count);
  }
}

TEST(Illegal, NoBytesWritesNothing) {
  for (int b : {CONV_ILLEGAL_REPLACE_HEX, CONV_REPLACE_INVALID}) {
    Descriptor d(b);
    Written w = illegal(d.get(), 100, 0);
    EXPECT_EQ(w.result, 0);
    EXPECT_TRUE(w.out.empty());
    EXPECT_EQ(d->irreversible_count, 0u);
  }
}

// A sequence of writes that fails part way must leave the cursors where they began. Room 71 would
// hold two whole notations and 95 three, yet the reported output has to be empty in both cases.
TEST(Illegal, ShortRoomStoresNothingAtAnyWrite) {
  // Hex: 24 bytes a notation; replacement: 4 bytes a character.
  for (size_t room : {0, 23, 24, 47, 71, 95}) {
    Descriptor d(CONV_ILLEGAL_REPLACE_HEX);
    Written w = illegal(d.get(), room);
    EXPECT_EQ(w.result, -1) << room;
    EXPECT_EQ(w.err, E2BIG);
    EXPECT_TRUE(w.out.empty());
    EXPECT_TRUE(w.consistent);
  }
  Descriptor exact(CONV_ILLEGAL_REPLACE_HEX);
  EXPECT_EQ(illegal(exact.get(), 96).out, kIllegalAsHex);

  // Four replacements need 16 bytes, so 15 has room for three and must still report none.
  for (size_t room : {0, 3, 4, 15}) {
    Descriptor d(CONV_REPLACE_INVALID);
    Written w = illegal(d.get(), room);
    EXPECT_EQ(w.result, -1) << room;
    EXPECT_EQ(w.err, E2BIG);
    EXPECT_TRUE(w.out.empty());
    // Each of the four replacement calls counts, fitting or not.
    EXPECT_EQ(d->irreversible_count, 4u);
  }
}

// Unlike an illegal unit, a non-identical character counts exactly once per call, whatever the
// policy does with it and however many bytes it has. Discard again wins over hex.
TEST(NonIdentical, PoliciesAndCounting) {
  // U+1F600 in little-endian order.
  const Bytes unit = {0x00, 0xF6, 0x01, 0x00};
  struct Case {
    int behavior;
    Bytes out;
  } cases[] = {
      {CONV_NON_IDENTICAL_DISCARD, {}},
      {CONV_NON_IDENTICAL_DISCARD | CONV_NON_IDENTICAL_REPLACE_HEX, {}},
      {CONV_NON_IDENTICAL_REPLACE_HEX, wide("NI--00NI--F6NI--01NI--00")},
      {CONV_NON_IDENTICAL_TRANSLIT, {}},
      {CONV_NON_IDENTICAL_RESTORE_HEX, {}},
      {0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.behavior);
    Descriptor d(c.behavior);
    Written w = non_identical(d.get(), unit, 200);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(vt::hex(w.out), vt::hex(c.out));
    EXPECT_EQ(d->irreversible_count, 1u);
  }
}

TEST(NonIdentical, OneByteAndShortRoom) {
  Descriptor d(CONV_NON_IDENTICAL_REPLACE_HEX);
  EXPECT_EQ(non_identical(d.get(), {0x80}, 24).out, wide("NI--80"));
  // Room for three of the four notations: the call must fail without keeping those three.
  Written w = non_identical(d.get(), {1, 2, 3, 4}, 3 * 24);
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.err, E2BIG);
  EXPECT_TRUE(w.out.empty());
  EXPECT_TRUE(w.consistent);
  EXPECT_EQ(d->irreversible_count, 2u);  // the failed call counted too
}

TEST(Invalid, WritesOneReplacementWhateverTheBits) {
  Descriptor d(0);
  Written w = write_with_room(4, [&](unsigned char **o, size_t *ol) {
    // The replacement does not depend on the input, so a null input pointer will do here.
    unsigned char *ip = nullptr;
    return __icv_invalid(&ip, o, ol, d.get());
  });
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.out, wide("?"));
  EXPECT_EQ(d->irreversible_count, 1u);
}

// The byte to encode is an argument of its own; the input pointer only fills its parameter and
// points at a dummy.
Written hex_wchar(icv_state *cd, unsigned char byte, int flag, size_t room) {
  return write_with_room(room, [&](unsigned char **o, size_t *ol) {
    unsigned char dummy[1] = {0};
    unsigned char *ip = dummy;
    return __replace_hex_wchar(byte, &ip, o, ol, cd, flag);
  });
}

TEST(HexWchar, NotationBytes) {
  Descriptor d;
  // Spelled out byte by byte, so that at least one expectation does not rest on the wide() helper
  // the table below uses.
  const Bytes il_a4 = {0x49, 0, 0, 0, 0x4C, 0, 0, 0, 0x2D, 0, 0, 0,
                       0x2D, 0, 0, 0, 0x41, 0, 0, 0, 0x34, 0, 0, 0};
  EXPECT_EQ(hex_wchar(d.get(), 0xA4, 0, 24).out, il_a4);
  struct Case {
    unsigned char byte;
    int flag;
    const char *text;
  } cases[] = {
      {0xA4, 0x10, "IL--A4"}, {0xA4, 1, "NI--A4"},    {0xA4, 0x11, "NI--A4"},
      {0xA4, 0x02, "NI--A4"}, {0x0F, 0, "IL--0F"},    {0xFF, 0, "IL--FF"},
      {0x00, 1, "NI--00"},    {0x9A, 0x30, "NI--9A"},
  };
  for (const Case &c : cases) {
    // Six bytes more than a notation needs, so the writer has to stop by itself at 24.
    Written w = hex_wchar(d.get(), c.byte, c.flag, 30);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.out, wide(c.text)) << c.text;
    EXPECT_TRUE(w.consistent);
  }
  // Writing a notation counts nothing; in the tests above the count of 1 appears only when the
  // call goes through __icv_non_identical.
  EXPECT_EQ(d->irreversible_count, 0u);
}

TEST(HexWchar, RoomOfExactly24) {
  Descriptor d;
  Written ok = hex_wchar(d.get(), 0x41, 0, 24);
  EXPECT_EQ(ok.result, 0);
  EXPECT_EQ(ok.out.size(), 24u);
  // One byte short: the intact fill shows that the room is tested before the first store, not
  // after some characters are out.
  Written short_room = hex_wchar(d.get(), 0x41, 0, 23);
  EXPECT_EQ(short_room.result, -1);
  EXPECT_EQ(short_room.err, E2BIG);
  EXPECT_TRUE(short_room.out.empty());
  EXPECT_TRUE(short_room.consistent);
  EXPECT_TRUE(short_room.untouched_tail);
}

TEST(ReplaceInvalidWchar, WritesTheReplacementUnconverted) {
  Descriptor d;
  auto call = [&](size_t room) {
    return write_with_room(room, [&](unsigned char **o, size_t *ol) {
      return __replace_invalid_wchar(o, ol, d.get());
    });
  };
  EXPECT_EQ(call(4).out, Bytes({0x3F, 0, 0, 0}));
  // Far above the last Unicode code point, so any range check or conversion on the way would
  // change the four bytes, which must come out in little-endian order.
  d->replacement_char = 0x12345678;
  EXPECT_EQ(call(5).out, Bytes({0x78, 0x56, 0x34, 0x12}));
  Written w = call(3);
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.err, E2BIG);
  EXPECT_TRUE(w.out.empty());
  EXPECT_EQ(d->irreversible_count, 3u);  // counted before the room test
}

struct Restored {
  ssize_t result;
  int err;
  // Bytes taken after the first wide character, which the caller has already passed.
  size_t consumed;
  Bytes out;
};

// Runs __restore_hex_wchar on `in` with the pointer just past its first
// wide character.
Restored restore_wchar(const Bytes &in_bytes, size_t room) {
  Bytes in = in_bytes;
  Restored r{};
  Written w = write_with_room(room, [&](unsigned char **o, size_t *ol) {
    // Starts as a reader would, with the first wide character read. The input must therefore hold
    // at least 4 bytes, or the length below would wrap around.
    unsigned char *ip = in.data() + 4;
    size_t inleft = in.size() - 4;
    const ssize_t res = __restore_hex_wchar(&ip, &inleft, o, ol, nullptr);
    r.consumed = static_cast<size_t>(ip - in.data()) - 4;
    EXPECT_EQ(r.consumed + inleft, in.size() - 4);
    return res;
  });
  r.result = w.result;
  r.err = w.err;
  r.out = w.out;
  return r;
}

// A match returns 1 and yields one byte; anything else returns 0 and consumes nothing. The unit
// 0x134 has the low byte of '4', so it is refused only if the whole 32-bit value is compared.
TEST(RestoreHexWchar, BothMarkersUpperCaseDigitsOnly) {
  struct Case {
    Bytes in;
    ssize_t result;
    Bytes out;
  } cases[] = {
      {wide("NI--A0"), 1, {0xA0}},
      {wide("IL--4A"), 1, {0x4A}},
      {wide("IL--4Axyz"), 1, {0x4A}},
      {wide("NI--a0"), 0, {}},
      {wide("NI--A"), 0, {}},  // the last digit lies beyond the input
      {wide("NL--A0"), 0, {}},
      {wide("IL-+A0"), 0, {}},
      {vt::le32({'I', 'L', '-', '-', 0x100 + '4', 'A'}), 0, {}},
  };
  for (const Case &c : cases) {
    Restored r = restore_wchar(c.in, 1);
    EXPECT_EQ(r.result, c.result) << vt::hex(c.in);
    EXPECT_EQ(r.out, c.out);
    // A notation is 24 bytes, of which 4 were passed beforehand, leaving 20; the "xyz" after a
    // notation stays unread.
    EXPECT_EQ(r.consumed, c.result == 1 ? 20u : 0u);
  }
  // Without room for the restored byte the input must stay in place, so that the caller can try
  // again with a larger buffer.
  Restored no_room = restore_wchar(wide("IL--4A"), 0);
  EXPECT_EQ(no_room.result, -1);
  EXPECT_EQ(no_room.err, E2BIG);
  EXPECT_EQ(no_room.consumed, 0u);
}

esc_history_buf history_of(const Bytes &bytes) {
  esc_history_buf h;
  // The local structure starts out uninitialised, so it has to be cleared before the first byte
  // goes in.
  __clearbuf(&h);
  for (unsigned char b : bytes) __putbuf(&h, b);
  return h;
}

TEST(History, SlidingWindowOfEight) {
  esc_history_buf h;
  // A nonzero pattern first, so that the zeros seen afterwards can only come from __clearbuf.
  std::memset(&h, 0x55, sizeof h);
  __clearbuf(&h);
  EXPECT_EQ(h.count, 0);
  for (unsigned char b : h.buf) EXPECT_EQ(b, 0);
  // Nine bytes into eight places: 1 drops out, and 2 to 9 remain with the oldest first.
  for (unsigned char b = 1; b <= 9; ++b) __putbuf(&h, b);
  EXPECT_EQ(h.count, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h.buf[i], i + 2);
}

TEST(History, CompareSkipsTheMostRecentByte) {
  const unsigned char esc_dollar_b[] = {0x1B, 0x24, 0x42};
  esc_history_buf h = history_of({0x1B, 0x24, 0x42, 0x41});
  EXPECT_EQ(__cmpbuf(&h, esc_dollar_b, 3), 0);
  // The last byte is skipped, so three stored bytes leave only two to compare, too few for a
  // sequence of three.
  h = history_of({0x1B, 0x24, 0x42});
  EXPECT_LT(__cmpbuf(&h, esc_dollar_b, 3), 0);
  // Nine bytes again: 0x30 is pushed out and the sequence ends up at indexes 4 to 6, just before
  // the latest byte.
  h = history_of({0x30, 0x31, 0x32, 0x33, 0x34, 0x1B, 0x24, 0x42, 0x41});
  EXPECT_EQ(__cmpbuf(&h, esc_dollar_b, 3), 0);
  h = history_of({0x1B, 0x24, 0x43, 0x41});
  EXPECT_NE(__cmpbuf(&h, esc_dollar_b, 3), 0);
}

// Hex notation of 0x41 written by the wide encoder for a descriptor that
// carries the given history.
Written hex_with_history(const Bytes &hist, int flag, size_t room) {
  Descriptor d;
  esc_history_buf h = history_of(hist);
  d->esc_history = &h;
  Written w = hex_wchar(d.get(), 0x41, flag, room);
  // The history is a local declared after the descriptor and so is destroyed first; detaching it
  // keeps the descriptor from holding a dangling pointer when it is torn down.
  d->esc_history = nullptr;
  return w;
}

// The repeated escape bytes take the same IL or NI prefix as the character itself, and a sequence
// of four bytes gives five notations.
TEST(History, EscapeSequenceIsRepeatedBeforeTheNotation) {
  struct Case {
    Bytes hist;
    int flag;
    const char *text;
  } cases[] = {
      // The shorter ESC $ B comes first in the table and wins over
      // ESC & @ ESC $ B.
      {{0x1B, 0x26, 0x40, 0x1B, 0x24, 0x42, 0x41},
       0,
       "IL--1BIL--24IL--42IL--41"},
      {{0x1B, 0x24, 0x28, 0x44, 0x41}, 1, "NI--1BNI--24NI--28NI--44NI--41"},
      {{0x1B, 0x28, 0x49, 0x41}, 0, "IL--1BIL--28IL--49IL--41"},
      {{0x1B, 0x28, 0x49, 0x41}, HEX_CONTINUATION, "IL--41"},  // not looked up
      {{0x1B, 0x28, 0x49}, 0, "IL--41"},                       // too short
      {{0x42, 0x43, 0x41}, 0, "IL--41"},
  };
  for (const Case &c : cases) {
    Written w = hex_with_history(c.hist, c.flag, 200);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.out, wide(c.text)) << c.text;
  }
}

TEST(History, SequenceAndNotationFitTogetherOrNotAtAll) {
  const Bytes hist = {0x1B, 0x24, 0x42, 0x41};
  // 95 bytes would hold the three notations of the escape sequence but not the fourth, for 0x41,
  // so none may be written.
  Written w = hex_with_history(hist, 0, 4 * 24 - 1);
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.err, E2BIG);
  EXPECT_TRUE(w.out.empty());
  EXPECT_EQ(hex_with_history(hist, 0, 4 * 24).out.size(), 96u);
}

TEST(History, NonIdenticalFailsWhenTheFirstNotationDoesNotFit) {
  // Only the first byte of a non-identical character repeats the escape
  // sequence, so it needs more room than the later ones. A call that cannot
  // write the first notation must fail as a whole rather than report
  // success with the first byte missing.
  Descriptor d(CONV_NON_IDENTICAL_REPLACE_HEX);
  esc_history_buf h = history_of({0x1B, 0x24, 0x42, 0x41});
  d->esc_history = &h;
  // The first byte needs 96 bytes with its escape sequence, the second only 24. In a room of 72
  // the second would fit on its own, which is how a missed failure would show.
  Written w = non_identical(d.get(), {0xA4, 0xA2}, 3 * 24);
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.err, E2BIG);
  EXPECT_TRUE(w.out.empty());
  Written ok = non_identical(d.get(), {0xA4, 0xA2}, 5 * 24);
  EXPECT_EQ(ok.result, 0);
  EXPECT_EQ(ok.out, wide("NI--1BNI--24NI--42NI--A4NI--A2"));
  d->esc_history = nullptr;
}

}  // namespace
