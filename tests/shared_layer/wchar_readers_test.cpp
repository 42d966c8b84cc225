// EUC and PCK wide-character readers and the EUC wide-character builder,
// through the shared object. Replacement characters and hex notation come
// out through the module's hooks, as wide characters.
#include <gtest/gtest.h>

#include <cerrno>

#include "shared_layer_util.h"

namespace {

using namespace shared_test;

using Reader = ssize_t (*)(uint16_t *, unsigned char **, size_t *,
                           unsigned char **, size_t *, icv_state *);

// Feeds four-byte units to the two readers and checks the code, return value, errno, both cursors
// and the irreversible count. Tables of single units pin down which values decode, and a round
// trip ties the EUC reader to its builder. The parameterised tests then put both readers through
// the behaviour they share: illegal units under each policy, input that ends inside a unit, and
// hex notation turned back into a byte. A return of 4 means a character was read, 0 that the input
// was dealt with without giving a code, and -1 that nothing moved.
struct ReaderInfo {
  const char *name;
  Reader read;
  uint32_t illegal_unit;  // a unit the reader rejects
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderInfo; without it a failure would show the parameter as raw bytes.
void PrintTo(const ReaderInfo &r, std::ostream *os) { *os << r.name; }

// Each rejected unit has a cause of its own: 0x100 is an untagged EUC value above 0xFF, and 0x13F
// is the place in the first PCK row that would need trail byte 0x7F.
const ReaderInfo kReaders[] = {
    {"euc", __read_eucwchar, 0x00000100},
    {"pck", __read_pckwchar, 0x0000013F},
};

// Put in the code variable before a call, so that a reader that stores something when it gives no
// character is noticed.
constexpr uint16_t kUnset = 0xBEEF;
// Negative, so it cannot equal a 16-bit code.
constexpr int kIllegal = -1;

// Reads one unit with the given behaviour and checks the cursors: a legal
// unit gives 4 with the input moved on by 4 and the output untouched; an
// illegal one gives -1, EILSEQ and nothing moved.
void expect_decodes(Reader read, uint32_t unit, int expected) {
  SCOPED_TRACE(testing::Message() << "unit 0x" << std::hex << unit);
  icv_state cd = descriptor(0);
  InBuf in(wide({unit}));
  OutBuf out(4);
  uint16_t code = kUnset;
  errno = 0;
  const ssize_t r = read(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd);
  if (expected == kIllegal) {
    EXPECT_EQ(r, -1);
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_EQ(code, kUnset);
    EXPECT_EQ(in.ptr, in.begin());
    EXPECT_EQ(in.left, 4u);
  } else {
    EXPECT_EQ(r, 4);
    EXPECT_EQ(code, expected);
    EXPECT_EQ(in.ptr, in.end());
    EXPECT_EQ(in.left, 0u);
  }
  EXPECT_TRUE(out.untouched());
}

// The top four bits choose the form. Under 3, 0x1222 splits into 7-bit halves 0x24 and 0x22, and
// setting the high bit of each gives 0xA4A2. Under 2, the second half keeps its high bit clear:
// 0x1137 gives 0xA237. Under 1, one byte gets its high bit: 0x31 gives 0xB1. Untagged 0x80-0xFF
// move up by 0x1000. Some stray high bits are ignored with an ASCII value (0x00200041 reads as
// 0x41), but not with 0x85 (0x80000085 fails).
TEST(ReadEucwchar, DecodesByTag) {
  const struct {
    uint32_t unit;
    int code;
  } cases[] = {
      {0x00000041, 0x0041},   {0x00000000, 0x0000},   {0x0000007F, 0x007F},
      {0x00000085, 0x1085},   {0x00000080, 0x1080},   {0x000000FF, 0x10FF},
      {0x30001222, 0xA4A2},   {0x300010A1, 0xA1A1},   {0x30003F7E, 0xFEFE},
      {0x10000031, 0x00B1},   {0x10000060, 0x00E0},   {0x1000007E, 0x00FE},
      {0x20001137, 0xA237},   {0x200010A1, 0xA121},   {0x20003F7E, 0xFE7E},
      {0x00200041, 0x0041},   {0xC0000041, 0x0041},   {0x0FE00041, 0x0041},
      {0x00000100, kIllegal}, {0x00004000, kIllegal}, {0x80000085, kIllegal},
      {0x00000180, kIllegal}, {0x30001200, kIllegal}, {0x3000127F, kIllegal},
      {0x30001021, kIllegal}, {0x30003FA1, kIllegal}, {0x30005222, kIllegal},
      {0x10000020, kIllegal}, {0x1000007F, kIllegal}, {0x10000000, kIllegal},
      {0x100000B1, kIllegal}, {0x10004031, kIllegal}, {0x20001100, kIllegal},
      {0x2000117F, kIllegal}, {0x20000037, kIllegal}, {0x20005137, kIllegal},
  };
  for (const auto &c : cases) expect_decodes(__read_eucwchar, c.unit, c.code);
}

// Two-byte codes lie in rows of 0x100, one for each lead byte, with trail 0x40 at the row's start.
// Leads 0x81-0x9F start at 0x100, so 0x742 is row 7, offset 0x42: lead 0x87, trail 0x82. Leads
// from 0xE0 start at 0x1FBD, right after 0x9FFC, so 0x1FFF has offset 0x42 and gives 0xE082.
// Offset 0x3F (trail 0x7F) and the gaps between rows are illegal.
TEST(ReadPckwchar, DecodesByRangeAndTrailByte) {
  const struct {
    uint32_t unit;
    int code;
  } cases[] = {
      {0x00, 0x00},           {0x41, 0x41},           {0x7F, 0x7F},
      {0xA1, 0xA1},           {0xB1, 0xB1},           {0xDF, 0xDF},
      {0x100, 0x8140},        {0x13E, 0x817E},        {0x140, 0x8180},
      {0x1BC, 0x81FC},        {0x200, 0x8240},        {0x742, 0x8782},
      {0x1FBC, 0x9FFC},       {0x1FBD, 0xE040},       {0x3C79, 0xFCFC},
      {0x80, kIllegal},       {0xA0, kIllegal},       {0xE0, kIllegal},
      {0xFF, kIllegal},       {0x13F, kIllegal},      {0x1BD, kIllegal},
      {0x1BF, kIllegal},      {0x1C0, kIllegal},      {0x1FFF, 0xE082},
      {0x1FFC, kIllegal},     {0x3C7A, kIllegal},     {0x10000, kIllegal},
      {0x80000041, kIllegal}, {0xFFFFFFFF, kIllegal},
  };
  for (const auto &c : cases) expect_decodes(__read_pckwchar, c.unit, c.code);
}

// Bits above the low byte of each argument are dropped, so 0x1A4 builds the same as 0xA4. Codesets
// 0 and 2 ignore the second byte, and a codeset outside 0-2, such as 7 or -1, is built like 3.
TEST(GetEucwchar, BuildsTaggedValue) {
  const struct {
    int codeset, b1, b2;
    uint32_t value;
  } cases[] = {
      {0, 0x85, 0x12, 0x85},         {0, 0x41, 0, 0x41},
      {0, 0x141, 0, 0x41},           {1, 0xA4, 0xA2, 0x30001222},
      {1, 0x1A4, 0x1A2, 0x30001222}, {2, 0xB1, 0x55, 0x10000031},
      {3, 0xA2, 0xB7, 0x20001137},   {7, 0xA2, 0xB7, 0x20001137},
      {-1, 0xA2, 0xB7, 0x20001137},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(__get_eucwchar(c.codeset, c.b1, c.b2), c.value)
        << c.codeset << " " << c.b1 << " " << c.b2;
  }
}

// Every code built from valid EUC-JP bytes reads back as its euc16 code.
TEST(ReadEucwchar, RoundTripsEveryBuiltCode) {
  Bytes units;
  std::vector<uint16_t> expected;
  auto add = [&](uint32_t wc, uint16_t code) {
    append_wide(units, wc);
    expected.push_back(code);
  };
  // Codeset 0 takes all 256 values; those from 0x80 read back 0x1000 higher, which keeps 0xB1
  // (0x10B1) apart from codeset 2's 0x00B1.
  for (int b = 0; b <= 0xFF; ++b) {
    add(__get_eucwchar(0, b, 0),
        static_cast<uint16_t>(b < 0x80 ? b : 0x1000 + b));
  }
  for (int b = 0xA1; b <= 0xFE; ++b) {
    add(__get_eucwchar(2, b, 0), static_cast<uint16_t>(b));
  }
  for (int b1 = 0xA1; b1 <= 0xFE; ++b1) {
    for (int b2 = 0xA1; b2 <= 0xFE; ++b2) {
      add(__get_eucwchar(1, b1, b2), static_cast<uint16_t>(b1 << 8 | b2));
      // The cleared high bit tells codeset 3 from codeset 1 for the same two bytes: 0xA2 0xB7 is
      // 0xA237 here and 0xA2B7 there.
      add(__get_eucwchar(3, b1, b2),
          static_cast<uint16_t>(b1 << 8 | (b2 & 0x7F)));
    }
  }
  icv_state cd = descriptor(0);
  InBuf in(units);
  // No output room at all: reading a legal unit must not ask for any.
  OutBuf out(0);
  for (size_t i = 0; i < expected.size(); ++i) {
    uint16_t code = kUnset;
    ASSERT_EQ(
        __read_eucwchar(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd), 4)
        << i;
    ASSERT_EQ(code, expected[i]) << i;
  }
  EXPECT_EQ(in.left, 0u);
}

class WcharReader : public testing::TestWithParam<ReaderInfo> {};

// Policies act on the unit's four bytes one by one, so hex gives four notations (96 bytes) and
// replacement gives four wide question marks and a count of 4. Where bits are combined, discard
// wins over hex and hex over replacement.
TEST_P(WcharReader, IllegalUnitByPolicy) {
  const ReaderInfo &r = GetParam();
  const Bytes unit = wide({r.illegal_unit});
  Bytes hex;
  for (unsigned char b : unit) {
    char text[7];
    std::snprintf(text, sizeof text, "IL--%02X", b);
    hex = concat({hex, wide_text(text)});
  }
  const struct {
    const char *name;
    uint32_t behavior;
    Bytes written;
    uint64_t counted;
  } cases[] = {
      {"hex", CONV_ILLEGAL_REPLACE_HEX, hex, 0},
      {"hex over replace", CONV_ILLEGAL_REPLACE_HEX | CONV_REPLACE_INVALID, hex,
       0},
      {"discard", CONV_ILLEGAL_DISCARD, {}, 0},
      {"discard over hex",
       CONV_ILLEGAL_DISCARD | CONV_ILLEGAL_REPLACE_HEX,
       {},
       0},
      {"replace", CONV_REPLACE_INVALID, wide({'?', '?', '?', '?'}), 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    icv_state cd = descriptor(c.behavior);
    // The legal unit that follows must still be there after the call, which shows that only the
    // illegal unit was consumed.
    InBuf in(concat({unit, wide({0x41})}));
    OutBuf out(c.written.size());
    uint16_t code = kUnset;
    errno = 0;
    ASSERT_EQ(r.read(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd), 0);
    // A policy that succeeds returns 0 but still leaves EILSEQ in errno, so a caller has to go by
    // the result.
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_EQ(code, kUnset);
    EXPECT_EQ(in.ptr, in.begin() + 4);
    EXPECT_EQ(in.left, 4u);
    EXPECT_EQ(out.written(), c.written);
    EXPECT_EQ(out.left, 0u);
    EXPECT_EQ(cd.irreversible_count, c.counted);

    // With one byte less of room the policy fails and nothing moves.
    if (!c.written.empty()) {
      icv_state cd2 = descriptor(c.behavior);
      InBuf in2(unit);
      OutBuf out2(c.written.size() - 1);
      errno = 0;
      EXPECT_EQ(r.read(&code, &in2.ptr, &in2.left, &out2.ptr, &out2.left, &cd2),
                -1);
      EXPECT_EQ(errno, E2BIG);
      EXPECT_EQ(in2.ptr, in2.begin());
      EXPECT_EQ(in2.left, 4u);
      EXPECT_EQ(out2.ptr, out2.mem.get());
      EXPECT_EQ(out2.left, out2.size);
    }
  }
}

TEST_P(WcharReader, IllegalUnitWithoutPolicyFails) {
  const ReaderInfo &r = GetParam();
  // Restore bits and the non-identical bits are no illegal policy.
  icv_state cd = descriptor(CONV_RESTORE_HEX_MASK | CONV_NON_IDENTICAL_MASK |
                            CONV_IGNORE_NULL);
  InBuf in(wide({r.illegal_unit}));
  // Enough for four wide notations of 24 bytes each, so the failure cannot come from lack of room.
  OutBuf out(96);
  uint16_t code = kUnset;
  errno = 0;
  EXPECT_EQ(r.read(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd), -1);
  EXPECT_EQ(errno, EILSEQ);
  EXPECT_EQ(in.ptr, in.begin());
  EXPECT_TRUE(out.untouched());
}

TEST_P(WcharReader, IncompleteTail) {
  const ReaderInfo &r = GetParam();
  // Length 0 is included: an empty input is treated like one cut off after 1 to 3 bytes.
  for (size_t len = 0; len < 4; ++len) {
    SCOPED_TRACE(len);
    const Bytes tail(len, 0x41);
    {
      icv_state cd = descriptor(0);
      InBuf in(tail);
      OutBuf out(4);
      uint16_t code = kUnset;
      errno = 0;
      EXPECT_EQ(r.read(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd), -1);
      EXPECT_EQ(errno, EINVAL);
      EXPECT_EQ(in.ptr, in.begin());
      EXPECT_EQ(in.left, len);
      EXPECT_TRUE(out.untouched());
    }
    {
      icv_state cd = descriptor(CONV_REPLACE_INVALID);
      InBuf in(tail);
      OutBuf out(4);
      uint16_t code = kUnset;
      errno = 0;
      EXPECT_EQ(r.read(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd), 0);
      EXPECT_EQ(errno, 0);
      EXPECT_EQ(code, kUnset);
      EXPECT_EQ(in.ptr, in.end());
      EXPECT_EQ(in.left, 0u);
      // The tail is replaced as a whole, by one question mark whatever its length, unlike an
      // illegal unit, which gets one for each byte.
      EXPECT_EQ(out.written(), wide({'?'}));
      EXPECT_EQ(cd.irreversible_count, 1u);
    }
    {
      icv_state cd = descriptor(CONV_REPLACE_INVALID);
      InBuf in(tail);
      OutBuf out(3);
      uint16_t code = kUnset;
      errno = 0;
      EXPECT_EQ(r.read(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd), -1);
      EXPECT_EQ(errno, E2BIG);
      EXPECT_EQ(in.ptr, in.begin());
      EXPECT_EQ(in.left, len);
      EXPECT_TRUE(out.untouched());
    }
  }
}

// Either restore bit accepts both prefixes. A match takes six units (24 bytes) and writes the
// single raw byte they name. Anything less than an exact match, such as a lower-case digit, a
// missing digit or a digit with high bits set, makes the first letter an ordinary character.
TEST_P(WcharReader, RestoresHexNotation) {
  const ReaderInfo &r = GetParam();
  const struct {
    const char *name;
    uint32_t behavior;
    Bytes input;
    int byte;  // -1: 'I' or 'N' is read as a character
  } cases[] = {
      {"IL under illegal bit", CONV_ILLEGAL_RESTORE_HEX, wide_text("IL--4A"),
       0x4A},
      {"IL under non-identical bit", CONV_NON_IDENTICAL_RESTORE_HEX,
       wide_text("IL--4A"), 0x4A},
      {"NI under illegal bit", CONV_ILLEGAL_RESTORE_HEX, wide_text("NI--A0"),
       0xA0},
      {"with more input", CONV_ILLEGAL_RESTORE_HEX,
       concat({wide_text("NI--0F"), wide({0x41})}), 0x0F},
      {"lower-case digit", CONV_RESTORE_HEX_MASK, wide_text("NI--a0"), -1},
      {"no restore bit", CONV_ILLEGAL_REPLACE_HEX, wide_text("IL--4A"), -1},
      {"cut short", CONV_RESTORE_HEX_MASK, wide_text("IL--4"), -1},
      {"digit with high bits", CONV_RESTORE_HEX_MASK,
       concat({wide_text("IL--4"), wide({0x10000041})}), -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    icv_state cd = descriptor(c.behavior);
    InBuf in(c.input);
    OutBuf out(1);
    uint16_t code = kUnset;
    const ssize_t res =
        r.read(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd);
    if (c.byte >= 0) {
      EXPECT_EQ(res, 0);
      EXPECT_EQ(code, kUnset);
      EXPECT_EQ(in.ptr, in.begin() + 24);
      EXPECT_EQ(in.left, c.input.size() - 24);
      EXPECT_EQ(out.written(), Bytes{static_cast<unsigned char>(c.byte)});
    } else {
      EXPECT_EQ(res, 4);
      // Units are stored least significant byte first, so the first input byte is the letter
      // itself, 'I' or 'N'.
      EXPECT_EQ(code, c.input[0]);
      EXPECT_EQ(in.ptr, in.begin() + 4);
      EXPECT_TRUE(out.untouched());
    }
  }
}

// Once a notation is recognised, lack of room is an error; the reader must not fall back to
// returning 'I' as a character, or the notation would be split.
TEST_P(WcharReader, RecognisedNotationWithoutRoomFails) {
  const ReaderInfo &r = GetParam();
  icv_state cd = descriptor(CONV_NON_IDENTICAL_RESTORE_HEX);
  InBuf in(wide_text("IL--4A"));
  OutBuf out(0);
  uint16_t code = kUnset;
  errno = 0;
  EXPECT_EQ(r.read(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd), -1);
  EXPECT_EQ(errno, E2BIG);
  EXPECT_EQ(in.ptr, in.begin());
  EXPECT_EQ(in.left, 24u);
  EXPECT_EQ(code, kUnset);
}

INSTANTIATE_TEST_SUITE_P(Readers, WcharReader, testing::ValuesIn(kReaders),
                         [](const testing::TestParamInfo<ReaderInfo> &info) {
                           // Becomes the last part of the test name, where GoogleTest requires
                           // unique names made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// Only the whole unit 0x49 can begin a notation: an EUC unit that decodes to
// 'I' through unexamined high bits is read as a character.
TEST(ReadEucwchar, NotationNeedsWholeUnit) {
  icv_state cd = descriptor(CONV_RESTORE_HEX_MASK);
  // The rest completes IL--4A, so the first unit alone decides that this is not a notation.
  InBuf in(concat({wide({0x00200049}), wide_text("L--4A")}));
  OutBuf out(1);
  uint16_t code = kUnset;
  EXPECT_EQ(__read_eucwchar(&code, &in.ptr, &in.left, &out.ptr, &out.left, &cd),
            4);
  EXPECT_EQ(code, 0x49);
  EXPECT_TRUE(out.untouched());
}

}  // namespace
