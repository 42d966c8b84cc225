// ISO-2022-JP replacement and hex notation, through the shared object.
#include <gtest/gtest.h>

#include <cerrno>

#include "shared_layer_util.h"

namespace {

using namespace shared_test;

// ESC ( J selects JIS X 0201 Roman and ESC $ B selects JIS X 0208. Both take three bytes, which
// the room figures below include.
const Bytes kEscRoman = {0x1B, 0x28, 0x4A};
const Bytes kEscKanji = {0x1B, 0x24, 0x42};

// Shift state 0 needs no escape, while 1, 2 and 0xFFFFFFFF put ESC ( J in front. The marker is NI
// for any nonzero flag tested, so 0x10 alone gives NI here but IL in __replace_hex_ascii.
TEST(ReplaceHexIso2022jp, EscapeByShiftStateAndMarkerByWholeFlag) {
  const struct {
    unsigned char byte;
    int flag;
    uint32_t shift;
    Bytes bytes;
  } cases[] = {
      {0xA4, 0, 0, ascii("IL--A4")},
      {0xA4, 0, 1, concat({kEscRoman, ascii("IL--A4")})},
      {0xA4, 0, 2, concat({kEscRoman, ascii("IL--A4")})},
      {0xA4, 0, 0xFFFFFFFF, concat({kEscRoman, ascii("IL--A4")})},
      {0xA4, 1, 0, ascii("NI--A4")},
      {0xA4, 0x11, 0, ascii("NI--A4")},
      {0xA4, 0x10, 0, ascii("NI--A4")},
      {0x0F, 0x10, 1, concat({kEscRoman, ascii("NI--0F")})},
      {0x00, 0, 0, ascii("IL--00")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "flag " << c.flag << " shift " << c.shift);
    icv_state cd = descriptor(0);
    cd.shift_state = c.shift;
    // The history is never consulted by this encoder.
    esc_history_buf hist;
    __clearbuf(&hist);
    for (unsigned char b : {0x1B, 0x24, 0x42, 0x41}) __putbuf(&hist, b);
    cd.esc_history = &hist;
    unsigned char *inp = nullptr;
    OutBuf out(c.bytes.size());
    ASSERT_EQ(
        __replace_hex_iso2022jp(c.byte, &inp, &out.ptr, &out.left, &cd, c.flag),
        0);
    EXPECT_EQ(out.written(), c.bytes);
    EXPECT_EQ(out.left, 0u);
    // The state in the descriptor stays as it was even when an escape has been written, so it no
    // longer describes the output until someone updates it.
    EXPECT_EQ(cd.shift_state, c.shift);
    EXPECT_EQ(cd.irreversible_count, 0u);
  }
}

TEST(ReplaceHexIso2022jp, ShortRoomStoresNothing) {
  for (uint32_t shift : {0u, 1u, 2u}) {
    // Six bytes of notation, plus three of escape outside state 0. With rooms 6 to 8 in states 1
    // and 2 the notation alone would fit, yet nothing may be stored.
    const size_t need = shift == 0 ? 6 : 9;
    for (size_t room = 0; room < need; ++room) {
      SCOPED_TRACE(testing::Message() << "shift " << shift << " room " << room);
      icv_state cd = descriptor(0);
      cd.shift_state = shift;
      unsigned char *inp = nullptr;
      OutBuf out(room);
      errno = 0;
      EXPECT_EQ(
          __replace_hex_iso2022jp(0xA4, &inp, &out.ptr, &out.left, &cd, 0), -1);
      EXPECT_EQ(errno, E2BIG);
      EXPECT_TRUE(out.untouched());
      EXPECT_EQ(cd.shift_state, shift);
    }
  }
}

TEST(ReplaceHexIso2022jp, EachNotationGetsItsOwnEscape) {
  icv_state cd = descriptor(0);
  cd.shift_state = 1;
  unsigned char *inp = nullptr;
  // Room for two runs of 3 + 6 bytes. The first call leaves the shift state at 1, so the second
  // writes its escape again, and the continuation bit in 0x11 does not suppress it.
  OutBuf out(18);
  ASSERT_EQ(__replace_hex_iso2022jp(0x12, &inp, &out.ptr, &out.left, &cd, 1),
            0);
  ASSERT_EQ(__replace_hex_iso2022jp(0x34, &inp, &out.ptr, &out.left, &cd, 0x11),
            0);
  EXPECT_EQ(out.written(),
            concat({kEscRoman, ascii("NI--12"), kEscRoman, ascii("NI--34")}));
}

// The value picks the form. Up to 0x7E it is one byte and needs state 0; 0x7F to 0xFF is dropped;
// from 0x100 the low two bytes are written and need state 1. Higher bits are lost, so 0x12345
// gives 23 45, and the bytes are not cut to seven bits.
TEST(ReplaceInvalidIso2022jp, WritesByValueAndShiftState) {
  const struct {
    uint32_t rc;
    uint32_t shift;
    Bytes bytes;
  } cases[] = {
      {0x3F, 0, {0x3F}},
      {0x3F, 1, concat({kEscRoman, {0x3F}})},
      {0x3F, 2, concat({kEscRoman, {0x3F}})},
      {0x7E, 0, {0x7E}},
      {0x7E, 1, concat({kEscRoman, {0x7E}})},
      {0x00, 0, {0x00}},
      {0x7F, 0, {}},
      {0x80, 1, {}},
      {0xFF, 2, {}},
      {0x2222, 1, {0x22, 0x22}},
      {0x2222, 0, concat({kEscKanji, {0x22, 0x22}})},
      {0x2222, 2, concat({kEscKanji, {0x22, 0x22}})},
      {0x100, 1, {0x01, 0x00}},
      {0x12345, 1, {0x23, 0x45}},
      {0xFFFFFFFF, 0, concat({kEscKanji, {0xFF, 0xFF}})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.rc << " shift " << c.shift);
    icv_state cd = descriptor(0, c.rc);
    cd.shift_state = c.shift;
    OutBuf out(c.bytes.size());
    ASSERT_EQ(__replace_invalid_iso2022jp(&out.ptr, &out.left, &cd), 0);
    EXPECT_EQ(out.written(), c.bytes);
    EXPECT_EQ(out.left, 0u);
    // A dropped value is counted as well, although it leaves no trace in the output.
    EXPECT_EQ(cd.irreversible_count, 1u);
    EXPECT_EQ(cd.shift_state, c.shift);
  }
}

TEST(ReplaceInvalidIso2022jp, ShortRoomFailsButCounts) {
  const struct {
    uint32_t rc;
    uint32_t shift;
    // Bytes for escape and character together: 0x3F in state 1 takes 3 + 1 = 4, and 0x2222 in
    // state 0 or 2 takes 3 + 2 = 5.
    size_t need;
  } cases[] = {
      {0x3F, 0, 1},   {0x3F, 1, 4},   {0x2222, 1, 2},
      {0x2222, 0, 5}, {0x2222, 2, 5},
  };
  for (const auto &c : cases) {
    for (size_t room = 0; room < c.need; ++room) {
      SCOPED_TRACE(testing::Message() << std::hex << c.rc << " shift "
                                      << c.shift << " room " << room);
      icv_state cd = descriptor(0, c.rc);
      cd.shift_state = c.shift;
      OutBuf out(room);
      errno = 0;
      EXPECT_EQ(__replace_invalid_iso2022jp(&out.ptr, &out.left, &cd), -1);
      EXPECT_EQ(errno, E2BIG);
      EXPECT_TRUE(out.untouched());
      // The descriptor is new for each room, so 1 here means that the failed attempt itself was
      // counted.
      EXPECT_EQ(cd.irreversible_count, 1u);
    }
  }
}

// Since 0x80 writes nothing, not even an escape, a full output buffer is no reason to fail: the
// call returns 0, leaves errno alone and still counts.
TEST(ReplaceInvalidIso2022jp, DroppedValueNeedsNoRoom) {
  icv_state cd = descriptor(0, 0x80);
  OutBuf out(0);
  errno = 0;
  EXPECT_EQ(__replace_invalid_iso2022jp(&out.ptr, &out.left, &cd), 0);
  EXPECT_EQ(errno, 0);
  EXPECT_TRUE(out.untouched());
  EXPECT_EQ(cd.irreversible_count, 1u);
}

}  // namespace
