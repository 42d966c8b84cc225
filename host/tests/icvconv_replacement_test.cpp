// What a module on the way back from the wide characters writes for what
// it cannot convert. Replacements (illegal units, a unit cut at the end, a
// character without Unicode) reach the output once, as U+FFFD or as the
// target's '?', and are counted once, whatever follows the module (another
// module, the system iconv) and whatever the policy for characters without
// a code, at every buffer size. Notations: a later module does not restore
// them.

#include <gtest/gtest.h>

#include "icvconv_run.h"

namespace {

using namespace icvconv_test;

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kFffd16 = "\xFD\xFF";

// 'A', the illegal unit 0x80, 'B' as PCK wide characters.
const std::string kIllegal = u32({'A', 0x80, 'B'});
// The PCK wide character of 0x8540, which has no Unicode character, then 'A'.
const std::string kNoUnicode = u32({0x0500, 'A'});

std::string times(const std::string &s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

struct replacement_case {
  const char *from, *to;
  std::vector<std::string> options;
  std::string in, out;
  const char *count;  // the -v line
};

TEST(IcvconvReplacement, ReachesTheOutputOnceAndIsCountedOnce) {
  const std::string q4 = "????";
  const replacement_case cases[] = {
      // Illegal units under --illegal=replace with each policy for
      // characters without a code: one replacement per byte of the unit.
      {"wchar_t-PCK",
       "UTF-8",
       {"--illegal=replace"},
       kIllegal,
       "A" + times(kFffd, 4) + "B",
       "4 irreversible"},
      {"wchar_t-PCK",
       "UTF-8",
       {"--illegal=replace", "--unmappable=hex"},
       kIllegal,
       "A" + times(kFffd, 4) + "B",
       "4 irreversible"},
      {"wchar_t-PCK",
       "UTF-8",
       {"--illegal=replace", "--unmappable=discard"},
       kIllegal,
       "A" + times(kFffd, 4) + "B",
       "4 irreversible"},
      {"wchar_t-eucJP",
       "UTF-8",
       {"--illegal=replace"},
       u32({'A', 0x3000, 'B'}),
       "A" + times(kFffd, 4) + "B",
       "4 irreversible"},
      {"wchar_t-PCK",
       "eucJP",
       {"--illegal=replace"},
       kIllegal,
       "A" + q4 + "B",
       "4 irreversible"},
      {"wchar_t-PCK",
       "wchar_t-eucJP",
       {"--illegal=replace"},
       kIllegal,
       u32({'A', '?', '?', '?', '?', 'B'}),
       "4 irreversible"},
      {"wchar_t-PCK",
       "CP932",
       {"--illegal=replace"},
       kIllegal,
       "A" + q4 + "B",
       "4 irreversible"},
      {"wchar_t-PCK",
       "UTF-16LE",
       {"--illegal=replace"},
       kIllegal,
       std::string("A\0", 2) + times(kFffd16, 4) + std::string("B\0", 2),
       "4 irreversible"},
      // A unit cut at the end.
      {"wchar_t-PCK",
       "UTF-8",
       {"--replace-incomplete"},
       u32({'A'}) + "B\0",
       "A" + kFffd,
       "1 irreversible"},
      {"wchar_t-PCK",
       "eucJP",
       {"--replace-incomplete"},
       u32({'A'}) + "B\0",
       "A?",
       "1 irreversible"},
      // A character without Unicode, replaced on the way and again by a
      // target without U+FFFD.
      {"wchar_t-PCK",
       "UTF-8//TRANSLIT",
       {},
       kNoUnicode,
       kFffd + "A",
       "1 irreversible"},
      {"wchar_t-PCK",
       "eucJP//TRANSLIT",
       {},
       kNoUnicode,
       "?A",
       "1 irreversible"},
      {"wchar_t-PCK",
       "wchar_t-eucJP//TRANSLIT",
       {},
       kNoUnicode,
       u32({'?', 'A'}),
       "1 irreversible"},
      {"PCK",
       "eucJP//TRANSLIT",
       {},
       "\x85\x40"
       "A",
       "?A",
       "1 irreversible"},
      {"wchar_t-PCK",
       "CP932//TRANSLIT",
       {},
       kNoUnicode,
       "?A",
       "1 irreversible"},
      {"wchar_t-PCK",
       "UTF-16LE//TRANSLIT",
       {},
       kNoUnicode,
       kFffd16 + std::string("A\0", 2),
       "1 irreversible"},
  };
  for (const auto &c : cases) {
    for (const char *buf : {"--buffer=16", "--buffer=65536"}) {
      std::vector<std::string> args = {"-f", c.from, "-t", c.to, "-v", buf};
      args.insert(args.end(), c.options.begin(), c.options.end());
      std::string what = std::string(c.from) + " -> " + c.to + " " + buf;
      for (const auto &o : c.options) what += " " + o;
      SCOPED_TRACE(what);
      result r = run(args, feed(c.in));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.out);
      EXPECT_NE(r.err.find(c.count), std::string::npos) << r.err;
    }
  }
}

// Under the default policy a character without a code still stops the run
// behind the replacements of illegal input before it, at its own offset.
TEST(IcvconvReplacement, UnmappableStillStopsBehindReplacedIllegalUnits) {
  for (const char *to : {"UTF-8", "eucJP", "CP932"}) {
    SCOPED_TRACE(to);
    result r = run({"-f", "wchar_t-PCK", "-t", to, "--illegal=replace", "-v"},
                   feed(u32({'A', 0x80, 0x0500, 'B'})));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "A" + times(std::string(to) == "UTF-8" ? kFffd : "?", 4));
    EXPECT_NE(r.err.find("byte offset 8"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("4 irreversible"), std::string::npos) << r.err;
  }
  // Stopped by the system iconv behind the module (ISO-2022-JP has no
  // U+9277): the replacements after the stop are not counted.
  for (const char *buf : {"--buffer=16", "--buffer=65536"}) {
    SCOPED_TRACE(buf);
    result r = run({"-f", "wchar_t-PCK", "-t", "ISO-2022-JP",
                    "--illegal=replace", "-v", buf},
                   feed(u32({0x80, 0x80, 0x2E2E, 0x80, 'A'})));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, std::string(8, '?'));
    EXPECT_NE(r.err.find("byte offset 8 (U+9277)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("8 irreversible"), std::string::npos) << r.err;
  }
}

// Between the two wide-character forms only the first module restores
// notations (those of the input); the ones a module writes on the way for
// a character without a code or an illegal unit stay notations.
TEST(IcvconvReplacement, NotationsWrittenOnTheWayAreNotRestored) {
  auto wide = [](const std::string &ascii) {
    std::string r;
    for (char c : ascii) r += u32({static_cast<unsigned char>(c)});
    return r;
  };
  const struct {
    const char *policy;
    std::string in, out;
  } cases[] = {
      {"--unmappable=hex", kNoUnicode,
       wide("NI--00NI--05NI--00NI--00") + u32({'A'})},
      {"--illegal=hex", kIllegal, wide("AIL--80IL--00IL--00IL--00B")},
      {"--unmappable=fail", wide("AIL--42C"), wide("ABC")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.policy);
    result r = run(
        {"-f", "wchar_t-PCK", "-t", "wchar_t-eucJP", c.policy, "--restore-hex"},
        feed(c.in));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
