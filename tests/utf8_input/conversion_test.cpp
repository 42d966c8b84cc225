// A module that reads UTF-8 (built once for each target) through its C ABI:
// the cases that tell the UTF-8 reader apart, every code point against the
// UTF-32 module of the same target, real text, and random ill-formed
// streams under every behaviour word through host loops that cut the input
// anywhere and offer small output rooms.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "case_check.h"
#include "host_loop.h"
#include "test_util.h"
#include "utf8_model.h"

namespace {

using vt::Bytes;
using vt::cat;
using vt::kFail;
using vt::le32;
using vt::wide;
using vt::utf8::encode;
using vt::utf8::notations;

const Bytes kQ = le32({'?'});

Bytes repeat(const Bytes &b, size_t n) {
  Bytes r;
  for (size_t i = 0; i < n; ++i) r = cat(r, b);
  return r;
}

struct Case {
  const char *what;
  Bytes in;
  int behavior;
  size_t room;
  size_t result;
  int err;  // errno after a failure
  size_t consumed;
  Bytes out;
  uint64_t count;
};

const Case kCases[] = {
    {"the byte that ends a subpart is read afresh",
     {0xE3, 0x81, 0x41},
     CONV_ILLEGAL_REPLACE_HEX,
     200,
     0,
     0,
     3,
     cat(notations({0xE3, 0x81}, false), le32({'A'})),
     0},
    {"overlong, surrogate and too high: one byte each",
     {0xC0, 0xAF, 0xE0, 0x80, 0xAF, 0xED, 0xA0, 0x80, 0xF4, 0x90, 0x80, 0x80},
     CONV_ILLEGAL_DISCARD,
     200,
     0,
     0,
     12,
     {},
     0},
    {"a cut four-byte sequence: one replacement per byte",
     {0xF0, 0x9F, 0x98, 0x41},
     CONV_REPLACE_INVALID,
     200,
     3,
     0,
     4,
     cat(repeat(kQ, 3), le32({'A'})),
     3},
    {"U+FFFE is illegal",
     {0x41, 0xEF, 0xBF, 0xBE},
     0,
     200,
     kFail,
     EILSEQ,
     1,
     le32({'A'}),
     0},
    {"U+FFFF replaced, byte by byte",
     {0xEF, 0xBF, 0xBF},
     CONV_REPLACE_INVALID,
     200,
     3,
     0,
     3,
     repeat(kQ, 3),
     3},
    {"a valid prefix at the end stays",
     {0x41, 0xE3, 0x81},
     0,
     200,
     kFail,
     EINVAL,
     1,
     le32({'A'}),
     0},
    {"a valid prefix at the end, replaced once",
     {0xE3, 0x81},
     CONV_REPLACE_INVALID,
     200,
     1,
     0,
     2,
     kQ,
     1},
    {"an invalid prefix at the end is illegal",
     {0xE0, 0x80},
     0,
     200,
     kFail,
     EILSEQ,
     0,
     {},
     0},
    {"a character without code: its UTF-8 bytes in hex", encode(0x20AC),
     CONV_NON_IDENTICAL_REPLACE_HEX, 200, 1, 0, 3,
     notations({0xE2, 0x82, 0xAC}, true), 1},
    {"an astral character in hex", encode(0x1F600),
     CONV_NON_IDENTICAL_REPLACE_HEX, 200, 1, 0, 4,
     notations({0xF0, 0x9F, 0x98, 0x80}, true), 1},
    {"no room for all three notations",
     encode(0x20AC),
     CONV_NON_IDENTICAL_REPLACE_HEX,
     71,
     kFail,
     E2BIG,
     0,
     {},
     1},
    {"EF BB BF is U+FEFF, a character without code",
     {0xEF, 0xBB, 0xBF, 0x41},
     0,
     200,
     1,
     0,
     4,
     cat(kQ, le32({'A'})),
     1},
    {"no euc16 code: counted before the write",
     encode(0x20AC),
     0,
     3,
     kFail,
     E2BIG,
     0,
     {},
     1},
    {"astral: counted after the write",
     encode(0x1F600),
     0,
     3,
     kFail,
     E2BIG,
     0,
     {},
     0},
    {"room for one of two characters",
     {0x41, 0x42},
     0,
     6,
     kFail,
     E2BIG,
     1,
     le32({'A'}),
     0},
    {"room for one of two notations",
     {0xC0, 0xC1},
     CONV_ILLEGAL_REPLACE_HEX,
     30,
     kFail,
     E2BIG,
     1,
     notations({0xC0}, false),
     0},
    {"a notation restored", vt::Bytes{'I', 'L', '-', '-', '4', 'A', 'B'},
     CONV_ILLEGAL_RESTORE_HEX, 200, 0, 0, 7, cat({0x4A}, le32({'B'})), 0},
    {"NI-- only under its own bit", vt::Bytes{'N', 'I', '-', '-', '4', 'A'},
     CONV_ILLEGAL_RESTORE_HEX, 200, 0, 0, 6, wide("NI--4A"), 0},
    {"NI-- restored",
     vt::Bytes{'N', 'I', '-', '-', 'F', '0'},
     CONV_NON_IDENTICAL_RESTORE_HEX,
     200,
     0,
     0,
     6,
     {0xF0},
     0},
    {"lower-case digit", vt::Bytes{'I', 'L', '-', '-', '4', 'a'},
     CONV_ILLEGAL_RESTORE_HEX, 200, 0, 0, 6, wide("IL--4a"), 0},
    {"five bytes left", vt::Bytes{'I', 'L', '-', '-', '4'},
     CONV_ILLEGAL_RESTORE_HEX, 200, 0, 0, 5, wide("IL--4"), 0},
    {"no room for the restored byte",
     vt::Bytes{'I', 'L', '-', '-', '4', 'A'},
     CONV_ILLEGAL_RESTORE_HEX,
     0,
     kFail,
     E2BIG,
     0,
     {},
     0},
};

TEST(Utf8Conversion, Cases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    vt::Descriptor d(c.behavior);
    const vt::Call r = vt::iconv_call(d.get(), c.in, c.room);
    vt::expect_case(r, c, d->irreversible_count, c.result == kFail);
  }
}

// The one-shot call: the NUL ends the string unless the flag says
// otherwise; a cut last character becomes one replacement under its flag.
TEST(Utf8Conversion, OneShot) {
  const Bytes in = {'A', 0, 'B', 0xE3, 0x81};
  for (int flags : {0, ICV_STR_IGNORE_NULL, ICV_STR_REPLACE_INVALID,
                    ICV_STR_IGNORE_NULL | ICV_STR_REPLACE_INVALID}) {
    SCOPED_TRACE(flags);
    Bytes src = in;
    unsigned char out[64];
    size_t inlen = src.size(), outlen = sizeof out;
    errno = 0;
    const size_t r =
        _icv_iconvstr(reinterpret_cast<char *>(src.data()), &inlen,
                      reinterpret_cast<char *>(out), &outlen, flags);
    const Bytes got(out, out + (sizeof out - outlen));
    if ((flags & ICV_STR_IGNORE_NULL) == 0) {
      EXPECT_EQ(r, 0u);
      EXPECT_EQ(inlen, 4u);
      EXPECT_EQ(got, le32({'A'}));
    } else if ((flags & ICV_STR_REPLACE_INVALID) == 0) {
      EXPECT_EQ(r, kFail);
      EXPECT_EQ(errno, EINVAL);
      EXPECT_EQ(inlen, 2u);
      EXPECT_EQ(got, le32({'A', 0, 'B'}));
    } else {
      EXPECT_EQ(r, 1u);
      EXPECT_EQ(inlen, 0u);
      EXPECT_EQ(got, le32({'A', 0, 'B', '?'}));
    }
  }
}

// Every code point, one call each, gives what the UTF-32 module gives for
// its unit: output, result (the running count) and failure.
TEST(Utf8Conversion, EveryCodePointAsTheUtf32Module) {
  const vt::utf8::Utf32Module m;
  for (int behavior :
       {0, CONV_NON_IDENTICAL_DISCARD, CONV_NON_IDENTICAL_REPLACE_HEX,
        CONV_NON_IDENTICAL_TRANSLIT | CONV_ILLEGAL_REPLACE_HEX}) {
    SCOPED_TRACE(behavior);
    vt::Descriptor d(behavior);
    icv_state *ref = m.open(behavior);
    size_t mismatches = 0;
    for (uint32_t u = 0; u <= 0x10FFFF; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      const Bytes in = encode(u);
      size_t want_result;
      const Bytes want = m.character(ref, u, in, &want_result);
      const vt::Call got = vt::iconv_call(d.get(), in, 200);
      if (u == 0xFFFE || u == 0xFFFF) {
        // Illegal in both forms: hex names the bytes of each form.
        if (behavior & CONV_ILLEGAL_REPLACE_HEX) {
          EXPECT_EQ(got.out, notations(in, false)) << u;
        } else {
          EXPECT_EQ(got.result, kFail);
          EXPECT_EQ(got.err, EILSEQ);
        }
        continue;
      }
      if (got.out != want || got.result != want_result) {
        if (++mismatches < 10) ADD_FAILURE() << "U+" << std::hex << u;
      }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(d->irreversible_count, ref->irreversible_count);
    m.close(ref);
  }
}

Bytes sample_text() {
  std::ifstream f(VOK_SAMPLE_TEXT, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Real text, whole and through host loops with every small piece size and
// output room.
TEST(Utf8Conversion, SampleText) {
  const vt::utf8::Tokenizer tok;
  const vt::utf8::Utf32Module m;
  const Bytes text = sample_text();
  ASSERT_GT(text.size(), 100u);
  const vt::StreamOutcome want = vt::utf8::expected(tok, m, text, 0);
  vt::Descriptor whole;
  const vt::Call c = vt::iconv_call(whole.get(), text, text.size() * 4);
  EXPECT_EQ(c.result, want.irreversible);
  EXPECT_EQ(c.out, want.out);
  for (size_t piece = 1; piece <= 7; ++piece) {
    for (size_t room = 1; room <= 9; ++room) {
      vt::Descriptor d;
      const vt::StreamOutcome o = vt::drive_stream(
          d.get(), text, std::vector<size_t>(text.size(), piece), room);
      EXPECT_TRUE(o == want) << "pieces of " << piece << ", room " << room;
      EXPECT_TRUE(o.results_are_counts);
    }
  }
}

// Every behaviour word (all combinations of the nine bits), random streams,
// random pieces and rooms: the host sees what the model gives. The input
// comes whole where a cut changes the result by definition: a cut sequence
// is replaced under CONV_REPLACE_INVALID, and a notation is restored only
// when its six bytes are in the buffer as its first is read.
TEST(Utf8Conversion, RandomIllFormedStreamsUnderEveryBehaviour) {
  const vt::utf8::Tokenizer tok;
  const vt::utf8::Utf32Module m;
  std::mt19937 rng(24);
  for (int word = 0; word < 512; ++word) {
    int behavior = 0;
    for (int bit = 0; bit < 9; ++bit) {
      if (word & 1 << bit) behavior |= vt::kBehaviorBits[bit];
    }
    for (int stream = 0; stream < 12; ++stream) {
      const Bytes in = vt::utf8::random_stream(rng);
      const vt::StreamOutcome want = vt::utf8::expected(tok, m, in, behavior);
      std::vector<size_t> pieces;
      if ((behavior & (CONV_REPLACE_INVALID | CONV_RESTORE_HEX_MASK)) == 0) {
        for (size_t i = 0; i < 20; ++i) pieces.push_back(1 + rng() % 9);
      }
      const size_t room = stream % 2 ? 1 + rng() % 30 : 100 + rng() % 200;
      vt::Descriptor d(behavior);
      const vt::StreamOutcome o = vt::drive_stream(d.get(), in, pieces, room);
      ASSERT_TRUE(o == want)
          << "behavior 0x" << std::hex << behavior << ", input " << vt::hex(in)
          << "\ngot  " << vt::hex(o.out) << " (error " << std::dec << o.error
          << " at " << o.error_offset << ")\nwant " << vt::hex(want.out)
          << " (error " << want.error << " at " << want.error_offset << ")";
      // With room for the whole output nothing is retried, so the count is
      // the model's.
      if (room >= want.out.size()) {
        EXPECT_EQ(o.irreversible, want.irreversible);
      }
      EXPECT_TRUE(o.results_are_counts);
    }
  }
}

}  // namespace
