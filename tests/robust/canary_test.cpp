// Two-canary runs: the same conversion into an output buffer pre-filled
// with 0x00 and with 0xFF. Both must report the same result, errno, cursors
// and output, and leave every byte past the reported output as it was, also
// after E2BIG, EILSEQ and EINVAL. A byte written past the output and then
// disowned would show as a difference in one of the two fills.
#include <gtest/gtest.h>

#include "behavior_names.h"
#include "test_util.h"

namespace {

using vt::Bytes;
using vt::cat;
using vt::le32;

struct Stream {
  const char *what;
  Bytes in;
};

Bytes wide_text(const char *s) {
  Bytes b;
  for (; *s; ++s) b = cat(b, le32({static_cast<unsigned char>(*s)}));
  return b;
}

std::vector<Stream> streams() {
  return {
      {"characters", le32({0x41, 0x3042, 0x2116, 0xFF61, 0xE000, 0x2170})},
      {"no PCK code", le32({0x41, 0x1F600, 0xFF5E, 0x20AC, 0x42})},
      {"illegal unit", le32({0x41, 0xD800, 0x42})},
      {"incomplete tail", cat(le32({0x41, 0x42}), {0x43, 0x00})},
      {"notation", cat(wide_text("AIL--4A"), le32({0x3042}))},
      {"mark", cat({0x00, 0x00, 0xFE, 0xFF}, {0x00, 0x00, 0x30, 0x42})},
      {"NUL", le32({0x41, 0x00, 0x42})},
  };
}

const int kBehaviors[] = {0,
                          REPL,
                          IL_DISCARD,
                          IL_HEX,
                          IL_RESTORE,
                          NI_HEX,
                          NI_DISCARD,
                          IL_HEX | NI_HEX,
                          REPL | NI_HEX | IL_RESTORE};

TEST(TwoCanaries, Iconv) {
  for (const Stream &s : streams()) {
    for (int behavior : kBehaviors) {
      for (int string_mode = 0; string_mode < 2; ++string_mode) {
        vt::Descriptor ample(behavior);
        ample->string_mode = static_cast<uint32_t>(string_mode);
        const size_t needed = vt::iconv_call(ample.get(), s.in, 1024).written;
        for (size_t room = 0; room <= needed + 4; ++room) {
          SCOPED_TRACE(testing::Message()
                       << s.what << " behavior " << behavior << " string "
                       << string_mode << " room " << room);
          vt::Descriptor a(behavior), b(behavior);
          a->string_mode = b->string_mode = ample->string_mode;
          const vt::Call x = vt::iconv_call(a.get(), s.in, room, 0x00);
          const vt::Call y = vt::iconv_call(b.get(), s.in, room, 0xFF);
          EXPECT_TRUE(x.tail_untouched);
          EXPECT_TRUE(y.tail_untouched);
          EXPECT_TRUE(x.cursors_agree);
          EXPECT_EQ(x.result, y.result);
          EXPECT_EQ(x.err, y.err);
          EXPECT_EQ(x.consumed, y.consumed);
          EXPECT_EQ(x.out, y.out);
          EXPECT_EQ(a->irreversible_count, b->irreversible_count);
        }
      }
    }
  }
}

struct StrRun {
  size_t result;
  int err;
  size_t inlen;
  size_t outlen;
  Bytes out;
  bool tail_untouched = true;
};

StrRun iconvstr(const Bytes &input, size_t room, int flags,
                unsigned char fill) {
  Bytes in = input;
  Bytes out(room + 1, fill);  // one byte more than offered, never touched
  StrRun r{};
  r.inlen = in.size();
  r.outlen = room;
  errno = 0;
  r.result =
      _icv_iconvstr(reinterpret_cast<char *>(in.data()), &r.inlen,
                    reinterpret_cast<char *>(out.data()), &r.outlen, flags);
  r.err = errno;
  const size_t written = room - r.outlen;
  r.out.assign(out.begin(), out.begin() + static_cast<long>(written));
  for (size_t i = written; i < out.size(); ++i) {
    if (out[i] != fill) r.tail_untouched = false;
  }
  return r;
}

TEST(TwoCanaries, Iconvstr) {
  for (const Stream &s : streams()) {
    for (int flags : {0, 1, 2, 3, 0x0300 | 2}) {
      const size_t needed = 1024 - iconvstr(s.in, 1024, flags, 0).outlen;
      for (size_t room = 0; room <= needed + 4; ++room) {
        SCOPED_TRACE(testing::Message()
                     << s.what << " flags " << flags << " room " << room);
        const StrRun x = iconvstr(s.in, room, flags, 0x00);
        const StrRun y = iconvstr(s.in, room, flags, 0xFF);
        EXPECT_TRUE(x.tail_untouched);
        EXPECT_TRUE(y.tail_untouched);
        EXPECT_EQ(x.result, y.result);
        EXPECT_EQ(x.err, y.err);
        EXPECT_EQ(x.inlen, y.inlen);
        EXPECT_EQ(x.outlen, y.outlen);
        EXPECT_EQ(x.out, y.out);
      }
    }
  }
}

// A host may offer no output buffer at all: a null output pointer with a
// count of 0. Units that need no output (a mark, a discarded unit, a NUL in
// string mode) are consumed; the first that needs output fails with E2BIG
// and nothing changes. The module must not hand the null pointer on to
// anything that requires a valid one (a fault under UBSan).
TEST(NullOutput, IconvAndIconvstr) {
  struct Case {
    const char *what;
    int behavior;
    Bytes in;
    size_t result;
    int err;
    size_t consumed;
  };
  const size_t F = vt::kFail;
  const std::vector<Case> cases = {
      {"character", 0, le32({0x41}), F, E2BIG, 0},
      {"mark then character", 0, cat({0xFF, 0xFE, 0x00, 0x00}, le32({0x41})), F,
       E2BIG, 4},
      {"discarded illegal unit", IL_DISCARD, le32({0xD800}), 0, EILSEQ, 4},
      {"discarded, no PCK code", NI_DISCARD, le32({0x1F600}), 1, -1, 4},
      {"illegal unit", 0, le32({0xD800}), F, EILSEQ, 0},
      {"incomplete tail", 0, {0x41, 0x00}, F, EINVAL, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vt::Descriptor d(c.behavior);
    Bytes in = c.in;
    char *ip = reinterpret_cast<char *>(in.data());
    size_t inleft = in.size();
    char *op = nullptr;
    size_t outleft = 0;
    errno = 0;
    EXPECT_EQ(_icv_iconv(d.get(), &ip, &inleft, &op, &outleft), c.result);
    if (c.err != -1) {
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(in.size() - inleft, c.consumed);
    EXPECT_EQ(ip, reinterpret_cast<char *>(in.data()) + c.consumed);
    EXPECT_EQ(op, nullptr);
    EXPECT_EQ(outleft, 0u);
  }
  Bytes in = le32({0x41, 0x00});
  size_t inlen = in.size();
  size_t outlen = 0;
  errno = 0;
  EXPECT_EQ(_icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen, nullptr,
                          &outlen, 0),
            F);
  EXPECT_EQ(errno, E2BIG);
  EXPECT_EQ(inlen, 8u);
  EXPECT_EQ(outlen, 0u);
}

}  // namespace
