// The four modules of the locales' byte forms through their exported entry
// points, one table of cases: the character classes of each locale, illegal
// and cut input under each policy, units without byte form, hex notation
// restored (the per-marker bits for byte input, both markers for wide
// input), room, reset and the one-shot call.
#include <gtest/gtest.h>

#include <string>

#include "behavior_names.h"
#include "locale_module.h"

namespace {

using vt::Bytes;
using vt::kFail;
using vt::le32;

// The values index kPaths, so the two lists must keep the same order; a swap would run a row's
// input through another module.
enum Way { kPckIn, kPckOut, kEucIn, kEucOut };
// Cases and OneShot pick one entry by a row's way, while OpenAndReset runs over the whole array,
// so an entry added here is tested there without a row of its own.
const char *const kPaths[] = {VOK_PCK_BYTES_TO_WCHAR, VOK_PCK_WCHAR_TO_BYTES,
                              VOK_EUC_BYTES_TO_WCHAR, VOK_EUC_WCHAR_TO_BYTES};

// Gives one byte per character, for the byte side of a module. The wide side uses vt::wide, where
// the same "NI--4A" takes 24 bytes instead of 6.
Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }
// The first argument is taken by value, so a constant such as kQ can be passed and stays
// unchanged, while the temporaries of nested calls are moved along.
Bytes cat(Bytes a, const Bytes &b) { return vt::cat(std::move(a), b); }

// One call on a freshly opened descriptor. Output and consumed bytes are expected for failing
// calls too, because what was converted before the failure stands.
struct Case {
  Way way;
  const char *what;
  int behavior;
  Bytes in;
  // Output room in bytes, also for wide output: one restored notation needs 1, one wide character
  // 4, one wide notation 24.
  size_t room;
  size_t result;  // kFail for -1; else the running count
  int err;        // errno after the call, 0 when it must not matter
  size_t consumed;
  Bytes out;
};

// Must stay above kCases and kStrCases: their initialisers copy it, and dynamic initialisation
// within a file follows the order of definition.
const Bytes kQ = le32({'?'});  // the wide replacement character

// A two-byte PCK code with lead 0x81 to 0x9F becomes 0x100 + (lead - 0x81) * 0x100 + (trail -
// 0x40), so 82 A0 gives 0x0260. From lead 0xE0 on, the base is 0x1FBD with the lead counted from
// 0xE0, so ED 40 gives 0x2CBD. A restored notation writes its bare byte even into wide output,
// which is why "IL--4AB" gives 4A and then the four bytes of B. Replacements for one illegal
// sequence are written together or not at all: 8F A2 needs 48 bytes as wide hex, and with 47
// nothing is consumed.
const Case kCases[] = {
    // PCK bytes -> pckwchar.
    {kPckIn,
     "single bytes",
     0,
     {0x41, 0xB1, 0x7F, 0xDF},
     32,
     0,
     0,
     4,
     le32({0x41, 0xB1, 0x7F, 0xDF})},
    {kPckIn,
     "two-byte codes at both ends of both runs",
     0,
     {0x81, 0x40, 0x9F, 0xFC, 0xE0, 0x40, 0xFC, 0xFC},
     32,
     0,
     0,
     8,
     le32({0x0100, 0x1FBC, 0x1FBD, 0x3C79})},
    {kPckIn,
     "alias and no-Unicode codes keep their code",
     0,
     {0xED, 0x40, 0x85, 0x40, 0x82, 0xA0},
     32,
     0,
     0,
     6,
     le32({0x2CBD, 0x0500, 0x0260})},
    {kPckIn,
     "illegal byte",
     0,
     {0x41, 0x80},
     32,
     kFail,
     EILSEQ,
     1,
     le32({0x41})},
    {kPckIn,
     "lead without trail: the lead alone, no policy",
     0,
     {0x81, 0x7F},
     32,
     kFail,
     EILSEQ,
     0,
     {}},
    {kPckIn,
     "lead without trail, discard: the next byte read afresh",
     IL_DISCARD,
     {0x81, 0x7F, 0xA0, 0x82, 0xA0},
     32,
     0,
     EILSEQ,
     5,
     le32({0x7F, 0x0260})},
    {kPckIn,
     "illegal, hex: one notation per byte",
     IL_HEX,
     {0x81, 0xFD, 0x41},
     64,
     0,
     EILSEQ,
     3,
     cat(vt::wide("IL--81IL--FD"), le32({0x41}))},
    {kPckIn,
     "illegal, replace",
     REPL,
     {0xFF, 0x81, 0x20},
     32,
     2,
     EILSEQ,
     3,
     cat(cat(kQ, kQ), le32({0x20}))},
    {kPckIn,
     "illegal, hex without room",
     IL_HEX,
     {0x80},
     23,
     kFail,
     E2BIG,
     0,
     {}},
    {kPckIn,
     "lead byte at the end",
     0,
     {0x41, 0x82},
     32,
     kFail,
     EINVAL,
     1,
     le32({0x41})},
    {kPckIn, "lead byte at the end, replace", REPL, {0x82}, 32, 1, 0, 1, kQ},
    {kPckIn,
     "notation restored under its own bit",
     IL_RESTORE,
     bytes("IL--4AB"),
     32,
     0,
     0,
     7,
     {0x4A, 0x42, 0, 0, 0}},
    {kPckIn, "NI notation not restored under the IL bit", IL_RESTORE,
     bytes("NI--4A"), 32, 0, 0, 6, vt::wide("NI--4A")},
    {kPckIn,
     "NI notation restored under its own bit",
     NI_RESTORE,
     bytes("NI--4A"),
     32,
     0,
     0,
     6,
     {0x4A}},
    {kPckIn, "notation cut short stays text", IL_RESTORE, bytes("IL--4"), 32, 0,
     0, 5, vt::wide("IL--4")},
    {kPckIn,
     "room for the first character only",
     0,
     {0x41, 0x82, 0xA0},
     7,
     kFail,
     E2BIG,
     1,
     le32({0x41})},

    // pckwchar -> PCK bytes.
    {kPckOut,
     "every class",
     0,
     le32({0x41, 0xB1, 0x0260, 0x2FBD, 0x2CBD, 0x0500, 0x3C79}),
     32,
     0,
     0,
     28,
     {0x41, 0xB1, 0x82, 0xA0, 0xF0, 0x40, 0xED, 0x40, 0x85, 0x40, 0xFC, 0xFC}},
    {kPckOut,
     "illegal unit",
     0,
     le32({0x41, 0x013F}),
     32,
     kFail,
     EILSEQ,
     4,
     {0x41}},
    {kPckOut, "illegal, hex: four byte notations", IL_HEX, le32({0x80}), 32, 0,
     EILSEQ, 4, bytes("IL--80IL--00IL--00IL--00")},
    {kPckOut, "illegal, replace: four '?'", REPL, le32({0x3C7A}), 32, 4, EILSEQ,
     4, bytes("????")},
    {kPckOut,
     "illegal, discard",
     IL_DISCARD,
     le32({0xA0, 0x41}),
     32,
     0,
     EILSEQ,
     8,
     {0x41}},
    {kPckOut,
     "illegal, hex with room for three notations",
     IL_HEX,
     le32({0xE0}),
     23,
     kFail,
     E2BIG,
     0,
     {}},
    {kPckOut,
     "cut last unit",
     0,
     {0x41, 0, 0, 0, 0x60, 0x02},
     32,
     kFail,
     EINVAL,
     4,
     {0x41}},
    {kPckOut, "cut last unit, replace", REPL, {0x60, 0x02}, 32, 1, 0, 2, {'?'}},
    {kPckOut,
     "both notations restored under either bit",
     IL_RESTORE,
     cat(vt::wide("NI--4A"), vt::wide("IL--82")),
     32,
     0,
     0,
     48,
     {0x4A, 0x82}},
    {kPckOut,
     "no room for the trail byte",
     0,
     le32({0x0260}),
     1,
     kFail,
     E2BIG,
     0,
     {}},

    // EUC-JP bytes -> eucwchar.
    {kEucIn,
     "the four code sets and the C1 controls",
     0,
     {0x41, 0x85, 0x9F, 0x8E, 0xB1, 0xA4, 0xA2, 0x8F, 0xA2, 0xB7, 0x8E, 0xFE},
     64,
     0,
     0,
     12,
     le32({0x41, 0x85, 0x9F, 0x10000031, 0x30001222, 0x20001137, 0x1000007E})},
    {kEucIn,
     "0xA0 and 0xFF",
     IL_HEX,
     {0xA0, 0xFF},
     64,
     0,
     EILSEQ,
     2,
     vt::wide("IL--A0IL--FF")},
    {kEucIn,
     "maximal subparts, hex",
     IL_HEX,
     {0x8F, 0xA2, 0x41, 0x8F, 0x41, 0x8E, 0x8E, 0xB1, 0xA4, 0xA0},
     256,
     0,
     EILSEQ,
     10,
     cat(cat(cat(vt::wide("IL--8FIL--A2"), le32({0x41})),
             cat(vt::wide("IL--8F"), le32({0x41}))),
         cat(cat(vt::wide("IL--8E"), le32({0x10000031})),
             vt::wide("IL--A4IL--A0")))},
    {kEucIn,
     "maximal subpart, replace: one '?' per byte",
     REPL,
     {0x8F, 0xA2, 0x41},
     32,
     2,
     EILSEQ,
     3,
     cat(cat(kQ, kQ), le32({0x41}))},
    {kEucIn,
     "maximal subpart, no policy",
     0,
     {0x41, 0x8F, 0xA2, 0x41},
     32,
     kFail,
     EILSEQ,
     1,
     le32({0x41})},
    {kEucIn,
     "maximal subpart of two, hex without room for both",
     IL_HEX,
     {0x8F, 0xA2, 0x41},
     47,
     kFail,
     E2BIG,
     0,
     {}},
    {kEucIn,
     "cut three-byte character",
     0,
     {0x8F, 0xA2},
     32,
     kFail,
     EINVAL,
     0,
     {}},
    {kEucIn,
     "cut character, replace",
     REPL,
     {0x41, 0x8F, 0xA2},
     32,
     1,
     0,
     3,
     cat(le32({0x41}), kQ)},
    {kEucIn,
     "notation restored",
     IL_RESTORE,
     bytes("IL--8E"),
     32,
     0,
     0,
     6,
     {0x8E}},

    // eucwchar -> EUC-JP bytes.
    {kEucOut,
     "the four code sets and the C1 controls",
     0,
     le32({0x41, 0x85, 0x9F, 0x10000031, 0x30001222, 0x20001137, 0x1000007E}),
     64,
     0,
     0,
     28,
     {0x41, 0x85, 0x9F, 0x8E, 0xB1, 0xA4, 0xA2, 0x8F, 0xA2, 0xB7, 0x8E, 0xFE}},
    {kEucOut, "no byte form: '?', counted", 0, le32({0x8E, 0x8F, 0xA0, 0xFF}),
     32, 4, 0, 16, bytes("????")},
    {kEucOut, "no byte form, hex", NI_HEX, le32({0x8E}), 32, 1, 0, 4,
     bytes("NI--8ENI--00NI--00NI--00")},
    {kEucOut,
     "no byte form, discard",
     NI_DISCARD,
     le32({0xA0, 0x41}),
     32,
     1,
     0,
     8,
     {0x41}},
    {kEucOut,
     "no byte form, no room: not counted",
     0,
     le32({0x41, 0xFF}),
     1,
     kFail,
     E2BIG,
     4,
     {0x41}},
    {kEucOut,
     "no byte form, hex without room",
     NI_HEX,
     le32({0xFF}),
     23,
     kFail,
     E2BIG,
     0,
     {}},
    {kEucOut, "illegal unit, hex", IL_HEX, le32({0x30001200}), 32, 0, EILSEQ, 4,
     bytes("IL--00IL--12IL--00IL--30")},
    {kEucOut,
     "illegal unit, no policy",
     0,
     le32({0x100}),
     32,
     kFail,
     EILSEQ,
     0,
     {}},
    {kEucOut,
     "no room for the third byte",
     0,
     le32({0x20001137}),
     2,
     kFail,
     E2BIG,
     0,
     {}},
    {kEucOut,
     "cut last unit, replace",
     REPL,
     {0x22, 0x12, 0x00},
     32,
     1,
     0,
     3,
     {'?'}},
};

TEST(LocaleBytes, Cases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::string(kPaths[c.way]) + ": " + c.what);
    // Declared before the descriptor, which is opened from it: locals are destroyed in reverse
    // order, so the descriptor goes first.
    const vt::LocaleModule m(kPaths[c.way]);
    const vt::LocaleModule::Cd cd(m, c.behavior);
    const vt::Call r = m.call(cd.get(), c.in, c.room);
    EXPECT_EQ(r.result, c.result);
    // A success can still set errno: an illegal sequence handled by a policy returns the count and
    // leaves EILSEQ. Rows with 0 skip the check, since errno means nothing for them.
    if (c.err != 0) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.consumed, c.consumed);
    // Compared as hex text so that a mismatch prints readable bytes.
    EXPECT_EQ(vt::hex(r.out), vt::hex(c.out));
    EXPECT_TRUE(r.cursors_agree);
    EXPECT_TRUE(r.tail_untouched);
  }
}

// Every module opens and resets to the replacement '?', keeps the behaviour
// word and the running count over a reset, and returns that count for a
// call without input.
TEST(LocaleBytes, OpenAndReset) {
  for (const char *path : kPaths) {
    SCOPED_TRACE(path);
    const vt::LocaleModule m(path);
    // REPL makes the cut 0x8F below count as one replacement, and the two bits together give the
    // reset a behaviour word other than zero to keep.
    const vt::LocaleModule::Cd cd(m, REPL | IL_HEX);
    EXPECT_EQ(cd->replacement_char, static_cast<uint32_t>('?'));
    // 0x8F is a lead byte in both locales and a cut unit in wide input.
    EXPECT_EQ(m.call(cd.get(), {0x8F}, 32).result, 1u);
    // Without this change the check after the reset would pass even if the reset left the field
    // alone.
    cd->replacement_char = 0x2A;
    char *null_in = nullptr;
    // A null input pointer asks iconv for a reset. It returns 0 here although the running count is
    // already 1.
    EXPECT_EQ(m.iconv(cd.get(), &null_in, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(cd->replacement_char, static_cast<uint32_t>('?'));
    EXPECT_EQ(cd->behavior, static_cast<uint32_t>(REPL | IL_HEX));
    // Nothing is converted here, so the 1 is the replacement of 0x8F, still counted after the
    // reset.
    EXPECT_EQ(m.call(cd.get(), Bytes{}, 8).result, 1u);
  }
}

// Like Case, but for the call without a descriptor: flags replace the behaviour word, and the
// input is measured by what is left.
struct StrCase {
  Way way;
  const char *what;
  int flags;
  Bytes in;
  size_t room;
  size_t result;
  int err;
  // Bytes not consumed, the value the call leaves in inlen; a NUL that ends the string is among
  // them.
  size_t inlen_after;
  Bytes out;
};

// {0x41, 0x00, 0x82, 0xA0} leaves 3 bytes when the NUL ends the string and 0 when
// ICV_STR_IGNORE_NULL converts it. In the last row 0xFF becomes a counted '?' and the NUL unit a
// zero byte, so both units are consumed with a result of 1.
const StrCase kStrCases[] = {
    {kPckIn,
     "NUL ends the string",
     0,
     {0x41, 0x00, 0x82, 0xA0},
     32,
     0,
     0,
     3,
     le32({0x41})},
    {kPckIn,
     "NUL converted",
     ICV_STR_IGNORE_NULL,
     {0x41, 0x00, 0x82, 0xA0},
     32,
     0,
     0,
     0,
     le32({0x41, 0x00, 0x0260})},
    {kPckIn,
     "cut, replace",
     ICV_STR_REPLACE_INVALID,
     {0x41, 0x82},
     32,
     1,
     0,
     0,
     cat(le32({0x41}), kQ)},
    {kPckIn,
     "policy bits are cleared",
     IL_DISCARD,
     {0x41, 0x80},
     32,
     kFail,
     EILSEQ,
     1,
     le32({0x41})},
    {kPckOut,
     "NUL ends the string",
     0,
     le32({0x0260, 0, 0x41}),
     32,
     0,
     0,
     8,
     {0x82, 0xA0}},
    {kEucIn,
     "NUL ends the string",
     0,
     {0xA4, 0xA2, 0x00, 0x41},
     32,
     0,
     0,
     2,
     le32({0x30001222})},
    {kEucOut,
     "a unit the reader gives as NUL ends the string",
     0,
     le32({0x41, 0x00200000, 0x41}),
     32,
     0,
     0,
     8,
     {0x41}},
    {kEucOut,
     "no byte form, counted",
     ICV_STR_IGNORE_NULL,
     le32({0xFF, 0}),
     32,
     1,
     0,
     0,
     {'?', 0}},
};

TEST(LocaleBytes, OneShot) {
  for (const StrCase &c : kStrCases) {
    SCOPED_TRACE(std::string(kPaths[c.way]) + ": " + c.what);
    const vt::LocaleModule m(kPaths[c.way]);
    // A copy, because the call takes a non-const pointer and the table is const.
    Bytes in = c.in;
    Bytes out(c.room, 0xEE);
    // Both lengths go in as sizes and come back as what remains, so they need variables of their
    // own.
    size_t inlen = in.size();
    size_t outlen = out.size();
    // Cleared so that an errno left by an earlier row cannot satisfy this row's check.
    errno = 0;
    const size_t r =
        m.iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                   reinterpret_cast<char *>(out.data()), &outlen, c.flags);
    EXPECT_EQ(r, c.result);
    if (c.err != 0) {
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(inlen, c.inlen_after);
    // outlen now holds the unused room, so the difference is what was written: one wide character
    // in a room of 32 leaves 28, and the vector shrinks to 4 bytes. This drops the 0xEE filler
    // before the comparison.
    out.resize(c.room - outlen);
    EXPECT_EQ(vt::hex(out), vt::hex(c.out));
  }
}

}  // namespace
