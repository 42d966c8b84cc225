// The checks every wide-character to UTF-32 module runs through its exported
// C ABI (the module the test links), each with its own units and tables of
// cases: single calls against what they must give, the count on a retry,
// a host loop over a stream cut into pieces, the one-shot call, and every
// candidate unit against the wide-character to UTF-8 module of the same
// source, loaded from its own file.
#ifndef VOK_TEST_UTF32_OUTPUT_CHECK_H
#define VOK_TEST_UTF32_OUTPUT_CHECK_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <vector>

#include "host_loop.h"
#include "test_util.h"
#include "utf8_output_check.h"

namespace vt::utf32_output {

// U+FFFD as the modules write it.
inline const Bytes kFFFD = le32({0xFFFD});

inline Bytes repeat(const Bytes &b, size_t n) {
  Bytes r;
  for (size_t i = 0; i < n; ++i) r.insert(r.end(), b.begin(), b.end());
  return r;
}

// One _icv_iconv call on a fresh descriptor; `out` is the whole output.
struct Case {
  const char *what;
  int behavior;
  Bytes in;
  size_t room;
  size_t result;  // kFail for -1
  int err;        // errno after the call, 0 when it must not matter
  size_t consumed;
  Bytes out;
  uint64_t count;  // the descriptor's count after the call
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
    EXPECT_EQ(hex(r.out), hex(c.out));
    EXPECT_EQ(cd->irreversible_count, c.count);
    EXPECT_TRUE(r.cursors_agree);
    EXPECT_TRUE(r.tail_untouched);
  }
}

// A U+FFFD that did not fit is written, and counted once, on the retry.
// `unmapped` is a code without mapping.
inline void expect_retry_counts_once(uint32_t unmapped) {
  Descriptor cd;
  EXPECT_EQ(iconv_call(cd.get(), le32({unmapped}), 3).result, kFail);
  EXPECT_EQ(cd->irreversible_count, 0u);
  const Call r = iconv_call(cd.get(), le32({unmapped, unmapped}), 8);
  EXPECT_EQ(r.result, 2u);
  EXPECT_EQ(hex(r.out), hex(repeat(kFFFD, 2)));
}

// A host that feeds `in` in pieces that cut units apart and drains a small
// output buffer gets the output of one call over the whole input.
inline void expect_pieces_give_the_whole(const Bytes &in, int behavior,
                                         uint64_t irreversible,
                                         const Bytes &want) {
  Descriptor whole(behavior);
  const StreamOutcome all = drive_stream(whole.get(), in, {in.size()}, 4096);
  EXPECT_EQ(all.error, 0);
  EXPECT_EQ(all.irreversible, irreversible);
  EXPECT_EQ(hex(all.out), hex(want));
  for (size_t cut : {1u, 2u, 3u, 5u, 7u}) {
    for (size_t room : {1u, 3u, 4u, 5u, 23u, 24u, 95u}) {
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
  Bytes out;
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
    EXPECT_EQ(hex(out), hex(c.out));
  }
}

// Every candidate unit, one call each, through the linked module and the
// UTF-8 module of the same source (loaded from `utf8_module`): both refuse
// the same units with EILSEQ, and for every other unit they give the same
// count, the linked module the code point of the other's UTF-8 as one
// little-endian unit. There must be `legal` units that convert, `unmapped`
// of them without mapping. Then one stream of every legal unit gives what
// the units give one by one (utf8_output_check.h).
inline void expect_same_code_points_as_utf8(
    const char *utf8_module, const std::vector<uint32_t> &candidates,
    size_t legal, size_t unmapped) {
  void *m = dlopen(utf8_module, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(m, nullptr) << dlerror();
  auto m_open =
      reinterpret_cast<void *(*)(int, void *)>(dlsym(m, "_icv_open_attr"));
  auto m_iconv = reinterpret_cast<IconvFn>(dlsym(m, "_icv_iconv"));
  auto m_close = reinterpret_cast<void (*)(void *)>(dlsym(m, "_icv_close"));
  ASSERT_TRUE(m_open && m_iconv && m_close);
  size_t converted = 0, without = 0;
  for (uint32_t w : candidates) {
    SCOPED_TRACE(testing::Message() << std::hex << "unit 0x" << w);
    void *ucd = m_open(0, nullptr);
    const Call u =
        iconv_call(static_cast<icv_state *>(ucd), le32({w}), 8, 0xEE, m_iconv);
    m_close(ucd);
    Descriptor cd;
    const Call c = iconv_call(cd.get(), le32({w}), 8);
    ASSERT_EQ(c.result, u.result);
    ASSERT_EQ(c.consumed, u.consumed);
    if (u.result == kFail) {
      ASSERT_EQ(c.err, EILSEQ);
      ASSERT_EQ(u.err, EILSEQ);
      ASSERT_EQ(c.written, 0u);
      continue;
    }
    ++converted;
    if (c.result == 1) ++without;
    ASSERT_EQ(hex(c.out), hex(le32({utf8_output::utf8_to_cp(u.out)})));
  }
  dlclose(m);
  EXPECT_EQ(converted, legal);
  EXPECT_EQ(without, unmapped);
  utf8_output::expect_one_stream_of_every_legal_unit(candidates, legal,
                                                     unmapped);
}

}  // namespace vt::utf32_output

#endif  // VOK_TEST_UTF32_OUTPUT_CHECK_H
