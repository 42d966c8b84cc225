// How the UTF-8 reader cuts input: characters, maximal subparts of
// ill-formed input (each one illegal unit, taken whole by one call) and a
// valid prefix at the end of the buffer. White-box: the unit lengths do not
// show through the C ABI, where every policy treats the bytes alike.
#include <gtest/gtest.h>

#include <vector>

#include "test_util.h"
#include "utf8_input/utf8_reader.h"

namespace {

using vt::Bytes;

// What one call took: > 0 a character of that many bytes, < 0 an illegal
// unit of that many bytes; 0 ends the list (an incomplete tail, EINVAL).
struct Cut {
  const char *what;
  Bytes in;
  std::vector<int> units;
};

const Cut kCuts[] = {
    {"ASCII and a three-byte character", {0x41, 0xE3, 0x81, 0x82}, {1, 3}},
    {"a cut sequence ends at the next lead", {0xE3, 0x81, 0x41}, {-2, 1}},
    {"a stray continuation", {0x80, 0xBF, 0x41}, {-1, -1, 1}},
    {"C0 and C1 begin nothing", {0xC0, 0xAF, 0xC1, 0xBF}, {-1, -1, -1, -1}},
    {"E0 overlong", {0xE0, 0x9F, 0xBF}, {-1, -1, -1}},
    {"E0 at its lowest", {0xE0, 0xA0, 0x80}, {3}},
    {"encoded surrogate", {0xED, 0xA0, 0x80}, {-1, -1, -1}},
    {"ED below the surrogates", {0xED, 0x9F, 0xBF}, {3}},
    {"F0 overlong", {0xF0, 0x8F, 0xBF, 0xBF}, {-1, -1, -1, -1}},
    {"F4 above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, {-1, -1, -1, -1}},
    {"U+10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, {4}},
    {"F5 and above begin nothing", {0xF5, 0x80, 0xFF}, {-1, -1, -1}},
    {"three of four bytes", {0xF0, 0x9F, 0x98, 0xE3, 0x81, 0x82}, {-3, 3}},
    {"two bad ones in a row", {0xE1, 0x80, 0xE2, 0xF0, 0x91}, {-2, -1, 0}},
    {"U+FFFE and U+FFFF are one unit each",
     {0xEF, 0xBF, 0xBE, 0xEF, 0xBF, 0xBF, 0xEF, 0xBF, 0xBD},
     {-3, -3, 3}},
    {"a valid prefix at the end", {0x41, 0xF4, 0x8F, 0xBF}, {1, 0}},
    {"an invalid prefix at the end", {0xF4, 0x90}, {-1, -1}},
    {"EF BB BF is a character", {0xEF, 0xBB, 0xBF}, {3}},
};

TEST(Utf8Reader, MaximalSubparts) {
  for (const Cut &c : kCuts) {
    SCOPED_TRACE(c.what);
    vt::Descriptor d(CONV_ILLEGAL_DISCARD);
    Bytes in = c.in;
    unsigned char *ip = in.data();
    size_t left = in.size();
    unsigned char out[8];
    std::vector<int> got;
    while (left > 0) {
      unsigned char *op = out;
      size_t ol = sizeof out;
      uint32_t code = 0;
      const size_t before = left;
      errno = 0;
      const ssize_t r = read_utf8(&code, &ip, &left, &op, &ol, d.get());
      if (r == -1) {
        EXPECT_EQ(errno, EINVAL);
        got.push_back(0);
        break;
      }
      EXPECT_EQ(op, out);  // discarded, nothing written
      if (r == 0) {
        EXPECT_EQ(errno, EILSEQ);
        got.push_back(-static_cast<int>(before - left));
      } else {
        EXPECT_EQ(static_cast<size_t>(r), before - left);
        got.push_back(static_cast<int>(r));
      }
    }
    EXPECT_EQ(got, c.units);
  }
}

}  // namespace
