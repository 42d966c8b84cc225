// One-shot conversion of whole arrays through _icv_iconvstr.
#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using vt::Bytes;
using vt::cat;
using vt::le32;
using vt::wide;

struct StrCase {
  const char *what;
  Bytes in;
  int flags;
  size_t room;
  size_t result;
  int err;       // checked when the result is the failure value
  // Bytes left unread, not bytes consumed.
  size_t inlen;  // input length at return
  Bytes out;     // bytes written (the room minus the output length)
};

// Runs each case twice with different fills. Over a zero fill a zero byte that was never stored
// would go unnoticed, and over 0xEE it shows; the two together also expose a stray write past the
// reported length.
void run(const std::vector<StrCase> &cases) {
  for (const StrCase &c : cases) {
    SCOPED_TRACE(c.what);
    for (unsigned char fill : {0x00, 0xEE}) {
      Bytes in = c.in;
      std::vector<unsigned char> out(c.room, fill);
      size_t inlen = in.size();
      size_t outlen = c.room;
      // Success need not set errno, so it is compared only when the call fails.
      errno = 0;
      const size_t r =
          _icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                        reinterpret_cast<char *>(out.data()), &outlen, c.flags);
      EXPECT_EQ(r, c.result);
      if (r == vt::kFail) {
        EXPECT_EQ(errno, c.err);
      }
      EXPECT_EQ(inlen, c.inlen);
      ASSERT_LE(outlen, c.room);
      const size_t written = c.room - outlen;
      EXPECT_EQ(
          vt::hex(Bytes(out.begin(), out.begin() + static_cast<long>(written))),
          vt::hex(c.out));
      for (size_t i = written; i < c.room; ++i) ASSERT_EQ(out[i], fill) << i;
      EXPECT_EQ(in, c.in);  // the input is only read
    }
  }
}

const size_t F = vt::kFail;

TEST(StringConversion, Cases) {
  const Bytes a_nul_b = le32({0x41, 0, 0x42});
  const Bytes d800 = {0x00, 0xD8, 0x00, 0x00};
  // The result counts replacements: 1 for an incomplete tail, 1 for a character without a PCK
  // code, but 4 for an illegal unit, one for each byte. The NUL that stops a conversion is neither
  // consumed nor written, so 8 of 12 bytes remain. With room for 10 bytes, two units of 4 fit and
  // the third stays in the input.
  run({
      {"stops at NUL", a_nul_b, 0, 64, 0, 0, 8, {0x41, 0, 0, 0}},
      {"NUL converted",
       a_nul_b,
       ICV_STR_IGNORE_NULL,
       64,
       0,
       0,
       0,
       {0x41, 0, 0, 0, 0, 0, 0, 0, 0x42, 0, 0, 0}},
      {"big-endian mark",
       {0, 0, 0xFE, 0xFF, 0, 0, 0, 0x41},
       0,
       64,
       0,
       0,
       0,
       {0x41, 0, 0, 0}},
      {"incomplete tail",
       cat(le32({0x41}), {0x42, 0}),
       0,
       64,
       F,
       EINVAL,
       2,
       {0x41, 0, 0, 0}},
      {"incomplete tail replaced", cat(le32({0x41}), {0x42, 0}),
       ICV_STR_REPLACE_INVALID, 64, 1, 0, 0, cat({0x41, 0, 0, 0}, wide("?"))},
      {"illegal unit",
       cat(le32({0x41}), d800),
       0,
       64,
       F,
       EILSEQ,
       4,
       {0x41, 0, 0, 0}},
      {"illegal unit replaced byte by byte", d800, ICV_STR_REPLACE_INVALID, 64,
       4, 0, 0, wide("????")},
      {"policy bits are cleared", d800, 0x0300, 64, F, EILSEQ, 4, {}},
      {"restore bits are cleared", le32({'I', 'L', '-', '-', '4', 'A'}), 0x2400,
       64, 0, 0, 0, wide("IL--4A")},
      {"no PCK code", le32({0x20AC}), 0, 64, 1, 0, 0, wide("?")},
      {"room too small", le32({0x41}), 0, 3, F, E2BIG, 4, {}},
      {"room runs out later",
       le32({0x41, 0x3042, 0x42}),
       0,
       10,
       F,
       E2BIG,
       4,
       {0x41, 0, 0, 0, 0x60, 0x02, 0, 0}},
      {"empty input", {}, 0, 8, 0, 0, 0, {}},
  });
}

// The eight bytes of output are more than enough, so only the illegal unit can make the call fail,
// and errno must still name it on return.
TEST(StringConversion, EilseqSurvivesTheEndOfInputCall) {
  Bytes in = {0x00, 0xD8, 0x00, 0x00};
  unsigned char out[8];
  size_t inlen = in.size();
  size_t outlen = sizeof out;
  errno = 0;
  EXPECT_EQ(_icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                          reinterpret_cast<char *>(out), &outlen, 0),
            F);
  EXPECT_EQ(errno, EILSEQ);
}

TEST(StringConversion, NullArrayIsTheEndOfInputCall) {
  unsigned char out[8];
  // A length without an array behind it: it must come back unchanged, as must the output length,
  // since nothing is read or written.
  size_t inlen = 16;
  size_t outlen = sizeof out;
  EXPECT_EQ(
      _icv_iconvstr(nullptr, &inlen, reinterpret_cast<char *>(out), &outlen, 0),
      0u);
  EXPECT_EQ(inlen, 16u);
  EXPECT_EQ(outlen, sizeof out);
}

// Neither character has a PCK code, so each round gives 2. A count carried over from one call to
// the next would make the second round return 4.
TEST(StringConversion, CountsBelongToTheCallAlone) {
  Bytes in = le32({0x20AC, 0x1F600});
  for (int round = 0; round < 3; ++round) {
    // The function takes a pointer to non-const characters, so each round gets its own copy.
    Bytes copy = in;
    unsigned char out[16];
    size_t inlen = copy.size();
    size_t outlen = sizeof out;
    EXPECT_EQ(_icv_iconvstr(reinterpret_cast<char *>(copy.data()), &inlen,
                            reinterpret_cast<char *>(out), &outlen, 0),
              2u);
  }
}

}  // namespace
