// The checks every wide-character to UTF-8 module runs through its exported
// C ABI (the module the test links), each with its own units and tables of
// cases: single calls against what they must give, the count on a retry,
// open and reset, a host loop over a stream cut into pieces, the one-shot
// call, and one stream of every legal unit against the units one by one.
#ifndef VOK_TEST_UTF8_OUTPUT_CHECK_H
#define VOK_TEST_UTF8_OUTPUT_CHECK_H

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host_loop.h"
#include "test_util.h"

namespace vt::utf8_output {

inline Bytes utf8(const std::string &s) { return Bytes(s.begin(), s.end()); }

inline const std::string kFFFD = "\xEF\xBF\xBD";

// The code point of one UTF-8 character of up to three bytes (the modules
// decode within the BMP), all ones for anything else.
inline uint32_t utf8_to_cp(const Bytes &b) {
  if (b.size() == 1) return b[0];
  if (b.size() == 2) return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
  if (b.size() == 3)
    return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
  return 0xFFFFFFFFu;
}

// One _icv_iconv call on a fresh descriptor.
struct Case {
  const char *what;
  int behavior;
  Bytes in;
  size_t room;
  size_t result;  // kFail for -1
  int err;        // errno after the call, 0 when it must not matter
  size_t consumed;
  std::string out;
};

inline void expect_cases(std::span<const Case> cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Descriptor cd(c.behavior);
    const Call r = iconv_call(cd.get(), c.in, c.room);
    EXPECT_EQ(r.result, c.result);
    if (c.err != 0) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(hex(r.out), hex(utf8(c.out)));
    EXPECT_TRUE(r.cursors_agree);
    EXPECT_TRUE(r.tail_untouched);
  }
}

// A character that did not fit is converted, and counted once, on the
// retry; the count is the descriptor's running total. `first` and `second`
// are codes without mapping.
inline void expect_retry_counts_once(uint32_t first, uint32_t second) {
  Descriptor cd;
  EXPECT_EQ(iconv_call(cd.get(), le32({first}), 2).result, kFail);
  EXPECT_EQ(cd->irreversible_count, 0u);
  const Call r = iconv_call(cd.get(), le32({first, second}), 8);
  EXPECT_EQ(r.result, 2u);
  EXPECT_EQ(hex(r.out), hex(utf8(kFFFD + kFFFD)));
}

// Open keeps the behaviour word and sets U+FFFD as the replacement; the
// reset sets it again and keeps the running count. `unmapped` is a code
// without mapping.
inline void expect_open_and_reset_leave_fffd(int behavior, uint32_t unmapped) {
  Descriptor cd(behavior);
  EXPECT_EQ(cd->replacement_char, 0xFFFDu);
  EXPECT_EQ(cd->behavior, static_cast<uint32_t>(behavior));
  EXPECT_EQ(iconv_call(cd.get(), le32({unmapped}), 8).result, 1u);
  cd->replacement_char = '?';
  char *null_in = nullptr;
  size_t n = 0;
  EXPECT_EQ(_icv_iconv(cd.get(), &null_in, &n, nullptr, nullptr), 0u);
  EXPECT_EQ(cd->replacement_char, 0xFFFDu);
  EXPECT_EQ(cd->irreversible_count, 1u);
  EXPECT_EQ(iconv_call(cd.get(), Bytes{}, 8).result, 1u);
}

// A host that feeds `in` in pieces that cut units apart and drains a small
// output buffer gets the output of one call over the whole input: `want`,
// with `irreversible` counted. (A hex notation is restored only when all of
// it is in one buffer, so the stream should hold none.)
inline void expect_pieces_give_the_whole(const Bytes &in, int behavior,
                                         uint64_t irreversible,
                                         const std::string &want) {
  Descriptor whole(behavior);
  const StreamOutcome all = drive_stream(whole.get(), in, {in.size()}, 4096);
  EXPECT_EQ(all.error, 0);
  EXPECT_EQ(all.irreversible, irreversible);
  EXPECT_EQ(hex(all.out), hex(utf8(want)));
  for (size_t cut : {1u, 2u, 3u, 5u, 7u}) {
    for (size_t room : {1u, 2u, 3u, 5u, 23u}) {
      SCOPED_TRACE(testing::Message() << "cut " << cut << " room " << room);
      Descriptor d(behavior);
      const StreamOutcome got =
          drive_stream(d.get(), in, std::vector<size_t>(64, cut), room);
      EXPECT_TRUE(got == all);
      EXPECT_TRUE(got.results_are_counts);
    }
  }
}

// One _icv_iconvstr call.
struct StrCase {
  const char *what;
  int flags;
  Bytes in;
  size_t room;
  size_t result;
  int err;
  size_t inlen_after;
  std::string out;
};

inline void expect_one_shot(std::span<const StrCase> cases) {
  for (const StrCase &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes in = c.in;
    Bytes out(c.room, 0xEE);
    size_t inlen = in.size();
    size_t outlen = out.size();
    errno = 0;
    const size_t r =
        _icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                      reinterpret_cast<char *>(out.data()), &outlen, c.flags);
    EXPECT_EQ(r, c.result);
    if (c.err != 0) {
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(inlen, c.inlen_after);
    out.resize(c.room - outlen);
    EXPECT_EQ(hex(out), hex(utf8(c.out)));
  }
}

// One stream of every candidate unit that converts on its own (there must
// be `legal` of them, `unmapped` without mapping): the same output as unit
// by unit, the count of codes without mapping as the result, and under the
// discard policy the same without the U+FFFD.
inline void expect_one_stream_of_every_legal_unit(
    const std::vector<uint32_t> &candidates, size_t legal, size_t unmapped) {
  Bytes in, expected, expected_discard;
  size_t units = 0;
  for (uint32_t w : candidates) {
    Descriptor one;
    const Call c = iconv_call(one.get(), le32({w}), 8);
    if (c.result == kFail) continue;
    ++units;
    const Bytes u = le32({w});
    in.insert(in.end(), u.begin(), u.end());
    expected.insert(expected.end(), c.out.begin(), c.out.end());
    if (c.result == 0)
      expected_discard.insert(expected_discard.end(), c.out.begin(),
                              c.out.end());
  }
  EXPECT_EQ(units, legal);
  Descriptor cd;
  const Call all = iconv_call(cd.get(), in, expected.size());
  EXPECT_EQ(all.result, unmapped);
  EXPECT_EQ(all.consumed, in.size());
  EXPECT_TRUE(all.out == expected);
  Descriptor discard(CONV_NON_IDENTICAL_DISCARD);
  const Call d = iconv_call(discard.get(), in, expected.size());
  EXPECT_EQ(d.result, unmapped);
  EXPECT_TRUE(d.out == expected_discard);
}

}  // namespace vt::utf8_output

#endif  // VOK_TEST_UTF8_OUTPUT_CHECK_H
