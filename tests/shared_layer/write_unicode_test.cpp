// The file-local UTF-8 writer behind the Unicode-output encoders.
#include <gtest/gtest.h>

#include <cerrno>

#include "internal.h"
#include "shared_layer_util.h"

namespace {

using namespace shared_test;

// Checks the encoder at both ends of each UTF-8 length and on both sides of the surrogates, with
// exactly enough room and with one byte less. For example, 0xE9 becomes 0xC3 0xA9: the top bits,
// 3, go into the lead byte and the low six, 0x29, into the trail byte. A failed call must leave
// the buffer, cursors and count as they were.
TEST(WriteUnicode, EncodesUtf8AndCountsOnlyReplacementCharacter) {
  const struct {
    uint32_t code;
    Bytes bytes;
  } cases[] = {
      {0x00, {0x00}},
      {0x41, {0x41}},
      {0x7F, {0x7F}},
      {0x80, {0xC2, 0x80}},
      {0xE9, {0xC3, 0xA9}},
      {0x7FF, {0xDF, 0xBF}},
      {0x800, {0xE0, 0xA0, 0x80}},
      {0xD7FF, {0xED, 0x9F, 0xBF}},
      {0xE000, {0xEE, 0x80, 0x80}},
      {0xFFFD, {0xEF, 0xBF, 0xBD}},
      {0xFFFE, {0xEF, 0xBF, 0xBE}},
      {0xFFFF, {0xEF, 0xBF, 0xBF}},
      {0x10000, {0xF0, 0x90, 0x80, 0x80}},
      {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    icv_state cd = descriptor(0);
    OutBuf out(c.bytes.size());
    ASSERT_EQ(write_unicode(c.code, &out.ptr, &out.left, &cd),
              static_cast<ssize_t>(c.bytes.size()));
    EXPECT_EQ(out.written(), c.bytes);
    EXPECT_EQ(out.left, 0u);
    // Only U+FFFD counts as a loss; its neighbours U+FFFE and U+FFFF are written like other
    // characters.
    EXPECT_EQ(cd.irreversible_count, c.code == 0xFFFD ? 1u : 0u);

    // One byte short of the room: nothing written, nothing counted.
    OutBuf short_out(c.bytes.size() - 1);
    icv_state cd2 = descriptor(0);
    errno = 0;
    EXPECT_EQ(write_unicode(c.code, &short_out.ptr, &short_out.left, &cd2), -1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_TRUE(short_out.untouched());
    EXPECT_EQ(cd2.irreversible_count, 0u);
  }
}

TEST(WriteUnicode, UnwritableCodePointIsEilseqWhateverTheRoom) {
  for (uint32_t code : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0x110000u,
                        0x7FFFFFFFu, 0xFFFFFFFFu}) {
    // With no room both errors would apply, and EILSEQ has to win: a caller told E2BIG would retry
    // with a larger buffer for a value that can never be written.
    for (size_t room : {0u, 8u}) {
      SCOPED_TRACE(testing::Message() << std::hex << code << " room " << room);
      icv_state cd = descriptor(0);
      OutBuf out(room);
      errno = 0;
      EXPECT_EQ(write_unicode(code, &out.ptr, &out.left, &cd), -1);
      EXPECT_EQ(errno, EILSEQ);
      EXPECT_TRUE(out.untouched());
    }
  }
}

}  // namespace
