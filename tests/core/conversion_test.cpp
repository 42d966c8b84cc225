// The conversion loop and the UTF-32 reader, driven through _icv_iconv as a
// host drives them.
#include <gtest/gtest.h>

#include "case_check.h"
#include "host_loop.h"
#include "test_util.h"

namespace {

using vt::be32;
using vt::Bytes;
using vt::cat;
using vt::Descriptor;
using vt::le32;
using vt::wide;

// Lies outside the positive errno values, so it cannot be mistaken for an expected error. Cases
// where an illegal unit is handled do name EILSEQ: the call sets errno there although its result
// is no failure.
constexpr int kNoErrno = -1;  // errno not looked at

// One call on a fresh descriptor. room is the output space in bytes, and result is the running
// count of irreversible conversions or F. After a failure, consumed and out still show the
// progress made before it, and count may be above 0.
struct Case {
  const char *what;
  int behavior;
  Bytes in;
  size_t room;
  size_t result;
  int err;  // errno after the call, or kNoErrno
  size_t consumed;
  Bytes out;
  uint64_t count;  // irreversible_count afterwards
};

// Opens a new descriptor for each case, so that neither the count nor the byte order settled by
// one case reaches the next.
void run_cases(const std::vector<Case> &cases, bool string_mode = false) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Descriptor d(c.behavior);
    d->string_mode = string_mode ? 1 : 0;
    vt::Call r = vt::iconv_call(d.get(), c.in, c.room);
    vt::expect_case(r, c, d->irreversible_count, c.err != kNoErrno);
  }
}

const size_t F = vt::kFail;
const int NI_DISCARD = CONV_NON_IDENTICAL_DISCARD;
const int NI_HEX = CONV_NON_IDENTICAL_REPLACE_HEX;
const int IL_DISCARD = CONV_ILLEGAL_DISCARD;
const int IL_HEX = CONV_ILLEGAL_REPLACE_HEX;
const int REPL = CONV_REPLACE_INVALID;
const int IL_RESTORE = CONV_ILLEGAL_RESTORE_HEX;
const int NI_RESTORE = CONV_NON_IDENTICAL_RESTORE_HEX;
const int TRANSLIT = CONV_NON_IDENTICAL_TRANSLIT;

// A fresh descriptor reads little-endian until a mark says otherwise, so le32 input needs none. A
// leading mark is consumed without output: 8 bytes of mark and U+3042 give one 4-byte unit,
// 0x0260, low byte first. U+00A5 becomes 0x5C uncounted, while the three code points of the last
// case become '?' and add 1 each.
TEST(Conversion, Characters) {
  run_cases({
      {"ASCII", 0, le32({0x41}), 64, 0, kNoErrno, 4, {0x41, 0, 0, 0}, 0},
      {"big-endian mark then hiragana a",
       0,
       {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x30, 0x42},
       64,
       0,
       kNoErrno,
       8,
       {0x60, 0x02, 0, 0},
       0},
      {"little-endian mark",
       0,
       {0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0},
       64,
       0,
       kNoErrno,
       8,
       {0x41, 0, 0, 0},
       0},
      {"numero sign",
       0,
       le32({0x2116}),
       64,
       0,
       kNoErrno,
       4,
       {0x42, 0x07, 0, 0},
       0},
      {"small roman numeral one",
       0,
       le32({0x2170}),
       64,
       0,
       kNoErrno,
       4,
       {0xBD, 0x39, 0, 0},
       0},
      {"first user-defined",
       0,
       le32({0xE000}),
       64,
       0,
       kNoErrno,
       4,
       {0xBD, 0x2F, 0, 0},
       0},
      {"first JIS X 0212 user-defined",
       0,
       le32({0xE3AC}),
       64,
       0,
       kNoErrno,
       4,
       {0xBD, 0x34, 0, 0},
       0},
      {"half-width katakana",
       0,
       le32({0xFF61}),
       64,
       0,
       kNoErrno,
       4,
       {0xA1, 0, 0, 0},
       0},
      {"yen sign", 0, le32({0xA5}), 64, 0, kNoErrno, 4, {0x5C, 0, 0, 0}, 0},
      {"ideographic space",
       0,
       le32({0x3000}),
       64,
       0,
       kNoErrno,
       4,
       {0x00, 0x01, 0, 0},
       0},
      {"IBM ideograph",
       0,
       le32({0x9ED1}),
       64,
       0,
       kNoErrno,
       4,
       {0xC8, 0x3B, 0, 0},
       0},
      {"U+0000 outside string mode",
       0,
       le32({0, 0x41}),
       64,
       0,
       kNoErrno,
       8,
       {0, 0, 0, 0, 0x41, 0, 0, 0},
       0},
      {"legal non-characters and the last code point", 0,
       le32({0xFDD0, 0x1FFFE, 0x10FFFF}), 64, 3, kNoErrno, 12, wide("???"), 3},
  });
}

// A character without a mapping counts even when it is discarded. In hex each of its four input
// bytes becomes six wide characters, in input order: U+20AC is AC 20 00 00, and the output takes 4
// * 6 * 4 = 96 bytes, so 95 give E2BIG with nothing written. Whether a failed write has already
// counted depends on the path: with 3 bytes of room U+20AC counts, U+1F600 and U+FF5E do not, yet
// U+1F600 in hex does.
TEST(Conversion, CharactersWithoutPckCode) {
  run_cases({
      {"JIS X 0212 without PCK code", 0, le32({0xFF5E}), 64, 1, kNoErrno, 4,
       wide("?"), 1},
      {"... discarded", NI_DISCARD, le32({0xFF5E}), 64, 1, kNoErrno, 4, {}, 1},
      {"... restore bit alone is no policy", NI_RESTORE, le32({0xFF5E}), 64, 1,
       kNoErrno, 4, wide("?"), 1},
      {"... translit alone drops it",
       TRANSLIT,
       le32({0xFF5E}),
       64,
       1,
       kNoErrno,
       4,
       {},
       1},
      {"no euc16 code", 0, le32({0x20AC}), 64, 1, kNoErrno, 4, wide("?"), 1},
      {"astral", 0, le32({0x1F600}), 64, 1, kNoErrno, 4, wide("?"), 1},
      {"astral in hex",
       NI_HEX,
       {0x00, 0xF6, 0x01, 0x00},
       96,
       1,
       kNoErrno,
       4,
       wide("NI--00NI--F6NI--01NI--00"),
       1},
      {"astral in hex, short room",
       NI_HEX,
       le32({0x1F600}),
       95,
       F,
       E2BIG,
       0,
       {},
       1},
      {"hex wins over translit", NI_HEX | TRANSLIT, le32({0x20AC}), 96, 1,
       kNoErrno, 4, wide("NI--ACNI--20NI--00NI--00"), 1},
      {"no euc16 code, 3 bytes of room: counted before the write",
       0,
       le32({0x20AC}),
       3,
       F,
       E2BIG,
       0,
       {},
       1},
      {"astral, 3 bytes of room: not counted",
       0,
       le32({0x1F600}),
       3,
       F,
       E2BIG,
       0,
       {},
       0},
      {"JIS X 0212, 3 bytes of room: not counted",
       0,
       le32({0xFF5E}),
       3,
       F,
       E2BIG,
       0,
       {},
       0},
      {"a later little-endian mark is U+FEFF",
       0,
       {0x41, 0, 0, 0, 0xFF, 0xFE, 0, 0},
       64,
       1,
       kNoErrno,
       8,
       cat({0x41, 0, 0, 0}, wide("?")),
       1},
  });
}

// Surrogates, U+FFFE, U+FFFF and values above 0x10FFFF are illegal, while U+1FFFE is not. Without
// a policy the call stops in front of the unit. Discard and hex leave the count alone, but
// replacement writes one '?' for each of the four bytes and adds 4, even when 15 bytes of room are
// too few for the 16 needed and nothing is written.
TEST(Conversion, IllegalUnits) {
  const Bytes d800 = {0x00, 0xD8, 0x00, 0x00};
  std::vector<Case> cases;
  for (uint32_t v : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0xFFFEu, 0xFFFFu,
                     0x110000u, 0xFFFFFFFFu}) {
    // The leading 0x41 uses up the mark check, so the illegal value is met as a later unit. The 4
    // bytes consumed are that character; the illegal unit stays unread.
    cases.push_back({"illegal value",
                     0,
                     cat(le32({0x41}), le32({v})),
                     64,
                     F,
                     EILSEQ,
                     4,
                     {0x41, 0, 0, 0},
                     0});
  }
  // Both swapped marks read as 0xFFFE0000, far above the last code point. In the big-endian case
  // the 4 bytes consumed are the first mark, which gives no output.
  cases.insert(
      cases.end(),
      {
          {"byte-swapped mark after a character",
           0,
           {0x41, 0, 0, 0, 0x00, 0x00, 0xFE, 0xFF},
           64,
           F,
           EILSEQ,
           4,
           {0x41, 0, 0, 0},
           0},
          {"byte-swapped mark in big-endian input",
           0,
           {0, 0, 0xFE, 0xFF, 0xFF, 0xFE, 0, 0},
           64,
           F,
           EILSEQ,
           4,
           {},
           0},
          {"discarded", IL_DISCARD, d800, 64, 0, EILSEQ, 4, {}, 0},
          {"in hex", IL_HEX, d800, 96, 0, EILSEQ, 4,
           wide("IL--00IL--D8IL--00IL--00"), 0},
          {"replaced byte by byte", REPL, d800, 64, 4, EILSEQ, 4, wide("????"),
           4},
          {"in hex, one byte short", IL_HEX, d800, 95, F, E2BIG, 0, {}, 0},
          {"replaced, one byte short", REPL, d800, 15, F, E2BIG, 0, {}, 4},
          {"discard wins over hex",
           IL_DISCARD | IL_HEX | REPL,
           d800,
           64,
           0,
           EILSEQ,
           4,
           {},
           0},
      });
  run_cases(cases);
}

// A tail shorter than a unit is left unconsumed with EINVAL, after what precedes it has been
// converted. CONV_REPLACE_INVALID turns the whole tail into a single '?' counted once, unlike an
// illegal unit, which gives one for each byte. It is counted before the write, so 3 bytes of room
// give E2BIG and a count of 1.
TEST(Conversion, IncompleteTail) {
  run_cases({
      {"two bytes", 0, {0x41, 0x00}, 64, F, EINVAL, 0, {}, 0},
      {"one character then three bytes",
       0,
       {0x41, 0, 0, 0, 0x42, 0, 0},
       64,
       F,
       EINVAL,
       4,
       {0x41, 0, 0, 0},
       0},
      {"two bytes replaced",
       REPL,
       {0x41, 0x00},
       64,
       1,
       kNoErrno,
       2,
       wide("?"),
       1},
      {"two bytes replaced, no room",
       REPL,
       {0x41, 0x00},
       3,
       F,
       E2BIG,
       0,
       {},
       1},
  });
}

// Six input characters, 24 bytes, turn back into one raw output byte, not a 4-byte wide character,
// so four notations rebuild the unit 00 D8 00 00. Either restore bit accepts both prefixes. With a
// lower-case digit, or fewer than six characters in the buffer, the notation is converted as
// ordinary text.
TEST(Conversion, HexNotationInTheInput) {
  const Bytes il_4a = le32({'I', 'L', '-', '-', '4', 'A'});
  run_cases({
      {"restored", IL_RESTORE, il_4a, 64, 0, kNoErrno, 24, {0x4A}, 0},
      {"big-endian",
       IL_RESTORE,
       cat(be32({0xFEFF}), be32({'I', 'L', '-', '-', '4', 'A'})),
       64,
       0,
       kNoErrno,
       28,
       {0x4A},
       0},
      {"NI-- under the illegal restore bit",
       IL_RESTORE,
       le32({'N', 'I', '-', '-', '4', '1'}),
       64,
       0,
       kNoErrno,
       24,
       {0x41},
       0},
      {"IL-- under the non-identical restore bit",
       NI_RESTORE,
       il_4a,
       64,
       0,
       kNoErrno,
       24,
       {0x4A},
       0},
      {"lower-case digit", IL_RESTORE, le32({'I', 'L', '-', '-', '4', 'a'}), 64,
       0, kNoErrno, 24, wide("IL--4a"), 0},
      {"not enough input", IL_RESTORE, le32({'I', 'L', '-', '-', '4'}), 64, 0,
       kNoErrno, 20, wide("IL--4"), 0},
      {"without a restore bit", 0, il_4a, 64, 0, kNoErrno, 24, wide("IL--4A"),
       0},
      {"no room for the byte", IL_RESTORE, il_4a, 0, F, E2BIG, 0, {}, 0},
      {"four notations of one unit",
       IL_RESTORE,
       wide("IL--00IL--D8IL--00IL--00"),
       64,
       0,
       kNoErrno,
       96,
       {0x00, 0xD8, 0x00, 0x00},
       0},
  });
}

// In string mode U+0000 ends the conversion without an error and stays unconsumed, so 4 of the 12
// input bytes are used. CONV_IGNORE_NULL makes it an ordinary character again, as it is outside
// string mode.
TEST(Conversion, StringMode) {
  run_cases(
      {
          {"stops at NUL, unconsumed",
           0,
           le32({0x41, 0, 0x42}),
           64,
           0,
           kNoErrno,
           4,
           {0x41, 0, 0, 0},
           0},
          {"NUL converted",
           CONV_IGNORE_NULL,
           le32({0x41, 0, 0x42}),
           64,
           0,
           kNoErrno,
           12,
           {0x41, 0, 0, 0, 0, 0, 0, 0, 0x42, 0, 0, 0},
           0},
          {"NUL first", 0, le32({0, 0x41}), 64, 0, kNoErrno, 0, {}, 0},
      },
      true);
}

// The first unit takes 4 of the 6 bytes and the 2 left cannot hold another, so U+0042 stays
// unconsumed. E2BIG can thus come with progress that the caller has to keep.
TEST(Conversion, OutputRoomRunsOutBetweenCharacters) {
  Descriptor d;
  vt::Call c = vt::iconv_call(d.get(), le32({0x41, 0x42}), 6);
  EXPECT_EQ(c.result, F);
  EXPECT_EQ(c.err, E2BIG);
  EXPECT_EQ(c.consumed, 4u);
  EXPECT_EQ(c.written, 4u);
  EXPECT_TRUE(c.cursors_agree);
  EXPECT_TRUE(c.tail_untouched);
}

TEST(Conversion, EmptyInputReturnsTheRunningCount) {
  Descriptor d;
  d->irreversible_count = 7;
  // The mark fields get the opposite of their reset values, so an empty buffer treated like null
  // input would show up below.
  d->bom_checked = 1;
  d->little_endian = 0;
  vt::Call c = vt::iconv_call(d.get(), {}, 8);
  EXPECT_EQ(c.result, 7u);
  EXPECT_EQ(c.written, 0u);
  EXPECT_EQ(d->bom_checked, 1u);  // no reset
  EXPECT_EQ(d->little_endian, 0u);
}

TEST(Conversion, StateAcrossCalls) {
  Descriptor d;
  // The running count is the result of every call.
  EXPECT_EQ(vt::iconv_call(d.get(), le32({0x20AC}), 8).result, 1u);
  EXPECT_EQ(vt::iconv_call(d.get(), le32({0x1F600}), 8).result, 2u);

  // A failed write counts the no-mapping character; the retry counts again.
  Descriptor e;
  EXPECT_EQ(vt::iconv_call(e.get(), le32({0x20AC}), 3).result, F);
  EXPECT_EQ(e->irreversible_count, 1u);
  // One '?' in the output but a count of 2: after a retry the count can exceed the number of
  // characters replaced.
  vt::Call retry = vt::iconv_call(e.get(), le32({0x20AC}), 4);
  EXPECT_EQ(retry.result, 2u);
  EXPECT_EQ(retry.out, wide("?"));

  // The mark in one call settles the order for the next.
  Descriptor f;
  EXPECT_EQ(vt::iconv_call(f.get(), {0, 0, 0xFE, 0xFF}, 8).consumed, 4u);
  EXPECT_EQ(f->little_endian, 0u);
  EXPECT_EQ(vt::iconv_call(f.get(), {0, 0, 0, 0x41}, 8).out,
            Bytes({0x41, 0, 0, 0}));
  // Read big-endian, a later little-endian mark is illegal; a reset looks
  // for a mark again.
  EXPECT_EQ(vt::iconv_call(f.get(), {0xFF, 0xFE, 0, 0}, 8).err, EILSEQ);
  EXPECT_EQ(_icv_iconv(f.get(), nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(vt::iconv_call(f.get(), {0xFF, 0xFE, 0, 0}, 8).consumed, 4u);
  EXPECT_EQ(f->little_endian, 1u);
}

TEST(Conversion, MarkIsLookedForOnlyInTheFirstCompleteUnit) {
  // An illegal first unit still settles the question.
  Descriptor d;
  EXPECT_EQ(vt::iconv_call(d.get(), {0x00, 0xD8, 0, 0}, 8).err, EILSEQ);
  EXPECT_EQ(d->bom_checked, 1u);
  // An incomplete tail does not.
  Descriptor e(REPL);
  // These bytes could begin a little-endian mark, but two of them are only a tail: they are
  // replaced and decide nothing.
  EXPECT_EQ(vt::iconv_call(e.get(), {0xFF, 0xFE}, 8).out, wide("?"));
  EXPECT_EQ(e->bom_checked, 0u);
  // After a reset the replacement of an incomplete tail is '?' again.
  e->replacement_char = 0xFFFD;
  _icv_iconv(e.get(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(vt::iconv_call(e.get(), {0x41}, 8).out, wide("?"));
}

// No partial notation is held between calls: the first call has already written IL--4 as five
// characters, and the A of the second stands alone. Hence the stream with restored notations is
// not split below.
TEST(Conversion, NotationCutByTheBufferIsNotRestoredLater) {
  Descriptor d(IL_RESTORE);
  vt::Call first = vt::iconv_call(d.get(), le32({'I', 'L', '-', '-', '4'}), 64);
  vt::Call second = vt::iconv_call(d.get(), le32({'A'}), 64);
  EXPECT_EQ(cat(first.out, second.out), wide("IL--4A"));
}

// Streams that exercise every kind of unit, converted in one call and then
// as a host would see them: split at every byte offset and drained through
// every output room.
struct Stream {
  const char *what;
  int behavior;
  Bytes in;
  // Where the input may be cut: 1 anywhere, 4 between units (a cut unit
  // would be replaced), 0 nowhere (a cut notation is not restored).
  size_t split_step;
};

// The text mixes mapped characters with U+FF5E, U+1F600 and U+20AC, which take different
// no-mapping paths. The split step follows from the behavior: replacing a tail and restoring a
// notation both depend on where a buffer ends, so those streams cannot be cut at any byte.
std::vector<Stream> streams() {
  const Bytes text = le32({0x3042, 0x41, 0x4E9C, 0xFF5E, 0x1F600, 0x20AC,
                           0x2116, 0xE000, 0xFF61, 0x3000});
  const Bytes notation = le32({'N', 'I', '-', '-', 'A', '0'});
  const Bytes illegal = le32({0xD800});
  return {
      {"plain text", 0, cat(le32({0xFEFF}), text), 1},
      {"big-endian text", 0, cat(be32({0xFEFF}), be32({0x3042, 0x1F600, 0x41})),
       1},
      {"illegal unit stops", 0, cat(text, cat(illegal, text)), 1},
      {"incomplete tail", 0, cat(text, {0x41, 0x00}), 1},
      {"illegal in hex", IL_HEX, cat(text, cat(illegal, text)), 1},
      {"illegal discarded", IL_DISCARD, cat(illegal, text), 1},
      {"illegal replaced", REPL, cat(text, cat(illegal, {0x42, 0})), 4},
      {"non-identical in hex", NI_HEX, text, 1},
      {"non-identical discarded", NI_DISCARD, text, 1},
      {"notations restored", IL_RESTORE | NI_HEX,
       cat(notation, cat(text, notation)), 0},
  };
}

// One pass with 4096 bytes of room gives the reference. Each cut is then combined with each room
// from 1 byte up to full, on a new descriptor, and must give the same outcome. An ASSERT leaves
// the test at the first mismatch, so its message names the cut and room to reproduce.
TEST(HostLoop, SplitsAndRoomsGiveTheSameStream) {
  for (const Stream &s : streams()) {
    SCOPED_TRACE(s.what);
    Descriptor whole(s.behavior);
    const vt::StreamOutcome expected =
        vt::drive_stream(whole.get(), s.in, {s.in.size()}, 4096);
    const size_t full = expected.out.size() + 4;
    std::vector<size_t> cuts = {s.in.size()};
    // A step of 0 fails the condition at once and leaves only the uncut input. A step of 4 on the
    // 46 bytes of the replaced stream adds the cuts 4, 8 and so on up to 44.
    for (size_t cut = s.split_step; cut > 0 && cut < s.in.size();
         cut += s.split_step) {
      cuts.push_back(cut);
    }
    for (size_t cut : cuts) {
      for (size_t room = 1; room <= full; ++room) {
        Descriptor d(s.behavior);
        const vt::StreamOutcome got =
            vt::drive_stream(d.get(), s.in, {cut, s.in.size()}, room);
        ASSERT_TRUE(got == expected)
            << "cut " << cut << " room " << room << "\n got "
            << vt::hex(got.out) << " err " << got.error << " at "
            << got.error_offset << " count " << got.irreversible << "\nwant "
            << vt::hex(expected.out) << " err " << expected.error << " at "
            << expected.error_offset << " count " << expected.irreversible;
        ASSERT_TRUE(got.results_are_counts);
        // Below full, a write may run out of room after its character was counted, and the retry
        // counts it again, so totals are compared only where the whole output fits.
        if (room >= full) {
          ASSERT_EQ(got.irreversible, expected.irreversible);
        }
      }
    }
    // Byte by byte.
    if (s.split_step == 1) {
      // A room of 7 bytes holds one wide character but not two, so input and output both run short
      // repeatedly.
      Descriptor d(s.behavior);
      EXPECT_TRUE(vt::drive_stream(d.get(), s.in,
                                   std::vector<size_t>(s.in.size(), 1),
                                   7) == expected);
    }
  }
}

}  // namespace
