// Opening, control requests, reset and close, through the shared object.
#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using vt::Descriptor;

// An opened descriptor starts little-endian with '?' (0x3F) as its replacement character, two
// fields that __icv_open_attr by itself leaves at 0, as the next test shows. No escape history
// exists yet.
TEST(Open, FreshDescriptorIsReadyForThisConversion) {
  auto *cd = static_cast<icv_state *>(_icv_open());
  ASSERT_NE(cd, reinterpret_cast<icv_state *>(-1));
  EXPECT_EQ(cd->shift_state, 0u);
  EXPECT_EQ(cd->reserved, 0u);
  EXPECT_EQ(cd->bom_checked, 0u);
  EXPECT_EQ(cd->little_endian, 1u);
  EXPECT_EQ(cd->irreversible_count, 0u);
  EXPECT_EQ(cd->behavior, 0u);
  EXPECT_EQ(cd->replacement_char, 0x3Fu);
  EXPECT_EQ(cd->indicator, 0);
  EXPECT_EQ(cd->string_mode, 0u);
  EXPECT_EQ(cd->esc_history, nullptr);
  _icv_close(cd);
}

// The shared routine stores the behavior word as given and leaves the other fields checked here at
// zero, so this conversion's byte order and replacement character have to be set on top of it.
TEST(Open, SharedAllocationLeavesBigEndianAndNoReplacement) {
  icv_state *cd = __icv_open_attr(0x12345678);
  ASSERT_NE(cd, reinterpret_cast<icv_state *>(-1));
  EXPECT_EQ(cd->behavior, 0x12345678u);
  EXPECT_EQ(cd->little_endian, 0u);
  EXPECT_EQ(cd->replacement_char, 0u);
  EXPECT_EQ(cd->bom_checked, 0u);
  EXPECT_EQ(cd->esc_history, nullptr);
  _icv_close(cd);
}

TEST(Open, BehaviourWordIsKeptUncheckedAndReportedByRequestOne) {
  const int word = CONV_NON_IDENTICAL_REPLACE_HEX | CONV_ILLEGAL_REPLACE_HEX |
                   CONV_REPLACE_INVALID;
  // No bit is refused, so even -1 is kept. Its report then equals the failure result, and only the
  // argument, or errno, tells a caller that the request succeeded.
  for (int w : {word, 0x7FFF0000, -1}) {
    Descriptor d(w);
    EXPECT_EQ(d->behavior, static_cast<uint32_t>(w));
    EXPECT_EQ(d->little_endian, 1u);
    EXPECT_EQ(d->replacement_char, 0x3Fu);
    int32_t arg = 0;
    EXPECT_EQ(_icv_iconvctl(d.get(), ICV_CTL_GET_BEHAVIOR, &arg), w);
    EXPECT_EQ(arg, w);
  }
}

struct CtlCase {
  uint32_t before;
  int request;
  int32_t arg_in;
  int result;
  int32_t arg_out;  // what the argument holds afterwards
  uint32_t after;   // behaviour word afterwards
};

// The 77 shows whether a request writes its argument: 0, 8, -1 and 0x7FFFFFFF give 0 and leave it
// alone. ICV_CTL_GET_DISCARD gives 1 for 0x0800 and for 0x0100 alone. ICV_CTL_SET_DISCARD with a
// nonzero value, even -5, sets both discard bits and clears the hex bits, CONV_REPLACE_INVALID and
// CONV_IGNORE_NULL; with 0 it clears just the discard bits, so policies cleared earlier do not
// come back.
TEST(Control, EveryRequest) {
  const uint32_t hexes = CONV_NON_IDENTICAL_REPLACE_HEX |
                         CONV_ILLEGAL_REPLACE_HEX | CONV_REPLACE_INVALID;
  const uint32_t discards = CONV_ILLEGAL_DISCARD | CONV_NON_IDENTICAL_DISCARD;
  const CtlCase cases[] = {
      {0x0800, 0, 77, 0, 77, 0x0800},
      {0x0800, ICV_CTL_GET_DISCARD, 77, 0, 1, 0x0800},
      {0x0100, ICV_CTL_GET_DISCARD, 77, 0, 1, 0x0100},
      {0x0200, ICV_CTL_GET_DISCARD, 77, 0, 0, 0x0200},
      {0x4000, ICV_CTL_GET_TRANSLIT, 77, 0, 1, 0x4000},
      {0x1000, ICV_CTL_GET_TRANSLIT, 77, 0, 0, 0x1000},
      {0x0001, ICV_CTL_SET_BEHAVIOR, -2, 0, -2, 0xFFFFFFFE},
      {hexes | CONV_IGNORE_NULL, ICV_CTL_SET_DISCARD, 1, 0, 1, discards},
      {hexes | CONV_IGNORE_NULL, ICV_CTL_SET_DISCARD, -5, 0, -5, discards},
      {discards | CONV_ILLEGAL_REPLACE_HEX | CONV_REPLACE_INVALID |
           CONV_IGNORE_NULL,
       ICV_CTL_SET_DISCARD, 0, 0, 0,
       CONV_ILLEGAL_REPLACE_HEX | CONV_REPLACE_INVALID | CONV_IGNORE_NULL},
      {0x0800, ICV_CTL_GET_INDICATOR, 77, 0, 0, 0x0800},
      {0x0800, 8, 77, 0, 77, 0x0800},
      {0x0800, -1, 77, 0, 77, 0x0800},
      {0x0800, 0x7FFFFFFF, 77, 0, 77, 0x0800},
  };
  for (const CtlCase &c : cases) {
    SCOPED_TRACE(::testing::Message() << "request " << c.request << " on 0x"
                                      << std::hex << c.before);
    Descriptor d(static_cast<int>(c.before));
    int32_t arg = c.arg_in;
    // Cleared first, because a request that succeeds must leave errno alone.
    errno = 0;
    EXPECT_EQ(_icv_iconvctl(d.get(), c.request, &arg), c.result);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(arg, c.arg_out);
    EXPECT_EQ(d->behavior, c.after);
  }
}

// The refusal does not depend on the argument, so a null one gives ENOTSUP in the table below
// where the other known requests give EINVAL.
TEST(Control, SetTranslitIsRefusedAndChangesNothing) {
  Descriptor d(0x1234);
  int32_t arg = 1;
  errno = 0;
  EXPECT_EQ(_icv_iconvctl(d.get(), ICV_CTL_SET_TRANSLIT, &arg), -1);
  EXPECT_EQ(errno, ENOTSUP);
  EXPECT_EQ(arg, 1);
  EXPECT_EQ(d->behavior, 0x1234u);
  // The argument is not even read.
  EXPECT_EQ(_icv_iconvctl(d.get(), ICV_CTL_SET_TRANSLIT, nullptr), -1);
}

TEST(Control, NullArgumentIsRefusedWhereTheRequestUsesIt) {
  // Requests that read or write the argument give -1 with EINVAL and leave
  // the word as it was; the others do not touch the argument at all.
  struct NullCase {
    int request;
    int result;
    int err;
  };
  const NullCase cases[] = {
      {ICV_CTL_GET_BEHAVIOR, -1, EINVAL},
      {ICV_CTL_GET_DISCARD, -1, EINVAL},
      {ICV_CTL_GET_TRANSLIT, -1, EINVAL},
      {ICV_CTL_SET_BEHAVIOR, -1, EINVAL},
      {ICV_CTL_SET_DISCARD, -1, EINVAL},
      {ICV_CTL_SET_TRANSLIT, -1, ENOTSUP},
      {ICV_CTL_GET_INDICATOR, -1, EINVAL},
      {0, 0, 0},
      {8, 0, 0},
      {-1, 0, 0},
  };
  for (const NullCase &c : cases) {
    SCOPED_TRACE(::testing::Message() << "request " << c.request);
    Descriptor d(0x0800);
    errno = 0;
    EXPECT_EQ(_icv_iconvctl(d.get(), c.request, nullptr), c.result);
    EXPECT_EQ(errno, c.err);
    EXPECT_EQ(d->behavior, 0x0800u);
  }
}

TEST(Close, NullDescriptorSetsEbadf) {
  errno = 0;
  _icv_close(nullptr);
  EXPECT_EQ(errno, EBADF);
}

// A reset returns the mark search, the byte order and the replacement character to their opening
// values but keeps the count and the behavior word. Its result is 0 although the count is 1,
// unlike a call with empty input, which returns the count.
TEST(Reset, NullInputResetsTheUnicodeSideOnly) {
  Descriptor d(CONV_NON_IDENTICAL_DISCARD);
  // Move every resettable field away from its opening value.
  const vt::Bytes big_endian_mark_and_yen = vt::be32({0xFEFF, 0x20AC});
  // The mark switches the order to big-endian, and U+20AC, which has no mapping, counts 1 although
  // it is discarded. That gives the reset both fields to restore and a count to keep.
  vt::Call c = vt::iconv_call(d.get(), big_endian_mark_and_yen, 16);
  ASSERT_EQ(c.result, 1u);
  d->replacement_char = 0xFFFD;
  ASSERT_EQ(d->little_endian, 0u);
  ASSERT_EQ(d->bom_checked, 1u);

  char buf[4] = {1, 2, 3, 4};
  char *out = buf;
  size_t outleft = sizeof buf;
  // With null input the length has no meaning; 123 lets the test see that it is not changed.
  size_t inleft = 123;
  char *null_in = nullptr;
  EXPECT_EQ(_icv_iconv(d.get(), &null_in, &inleft, &out, &outleft), 0u);
  EXPECT_EQ(inleft, 123u);
  EXPECT_EQ(out, buf);
  EXPECT_EQ(outleft, sizeof buf);
  EXPECT_EQ(d->bom_checked, 0u);
  EXPECT_EQ(d->little_endian, 1u);
  EXPECT_EQ(d->replacement_char, 0x3Fu);
  EXPECT_EQ(d->irreversible_count, 1u);
  EXPECT_EQ(d->behavior, static_cast<uint32_t>(CONV_NON_IDENTICAL_DISCARD));

  // A null address of the input pointer resets too; the output arguments
  // are not looked at.
  d->bom_checked = 1;
  EXPECT_EQ(_icv_iconv(d.get(), nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(d->bom_checked, 0u);
}

}  // namespace
