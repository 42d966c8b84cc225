// UTF-32 out of the two wide-character forms: little-endian UTF-32 (by any
// of its names) comes straight from the module to UTF-32, with no system
// iconv stage, and gives what the way through UTF-8 and the system iconv
// gives under every policy; a plain UTF-32 and UTF-32BE keep iconv(1)'s
// meaning through the system iconv, which writes a mark for UTF-32.
#include <gtest/gtest.h>

#include "icvconv_run.h"
#include "icvhost.h"
#include "options.h"
#include "pipeline.h"

namespace {

using namespace icvconv_test;

struct form {
  const char *name;
  std::string text;  // "A", HIRAGANA A, a code without mapping, an illegal
                     // unit, "B"
};

const form kForms[] = {
    {"wchar_t-PCK", u32({'A', 0x0260, 0x0500, 0x80, 'B'})},
    {"wchar_t-eucJP", u32({'A', 0x30001222, 0x300014A1, 0x100, 'B'})},
};

TEST(IcvconvUtf32Out, LittleEndianNamesTakeTheModuleAlone) {
  for (const form &f : kForms) {
    for (const char *to : {"UTF-32LE", "utf-32le", "UTF32LE", "UCS-4LE"}) {
      SCOPED_TRACE(std::string(f.name) + " -> " + to);
      icvconv::options o;
      o.from = f.name;
      o.to = to;
      icvconv::pipeline p;
      std::string why;
      ASSERT_TRUE(icvconv::build_pipeline(o, &p, &why)) << why;
      EXPECT_TRUE(p.system_stages.empty());
      EXPECT_EQ(p.route, std::string("module ") + f.name + "_TO_UTF-32");
    }
    for (const char *to : {"UTF-32", "UTF-32BE", "UCS-4"}) {
      SCOPED_TRACE(std::string(f.name) + " -> " + to);
      icvconv::options o;
      o.from = f.name;
      o.to = to;
      icvconv::pipeline p;
      std::string why;
      ASSERT_TRUE(icvconv::build_pipeline(o, &p, &why)) << why;
      EXPECT_FALSE(p.system_stages.empty()) << p.route;
    }
  }
}

// libicvhost opens the module to UTF-32 for its own name and for the names
// of little-endian UTF-32.
TEST(IcvconvUtf32Out, LibraryOpensTheModuleForEveryLittleEndianName) {
  for (const form &f : kForms) {
    for (const char *to : {"UTF-32", "UTF-32LE", "ucs-4le"}) {
      SCOPED_TRACE(std::string(f.name) + " -> " + to);
      icvh_t cd = icvh_open(to, f.name);
      ASSERT_NE(cd, reinterpret_cast<icvh_t>(-1)) << icvh_last_error();
      const std::string path = icvh_module_path(cd);
      EXPECT_EQ(path.substr(path.rfind('/') + 1),
                std::string(f.name) + "_TO_UTF-32.so");
      icvh_close(cd);
    }
  }
}

// The module's bytes against the way through UTF-8: the same output, exit
// status and message, for UTF-32LE and UCS-4LE alike.
TEST(IcvconvUtf32Out, SameAsThroughUtf8UnderEveryPolicy) {
  const std::vector<std::vector<std::string>> policies = {
      {},
      {"-c"},
      {"--illegal=discard", "--unmappable=replace"},
      {"--illegal=hex", "--unmappable=hex"},
      {"--illegal=replace", "--unmappable=replace"},
      {"--illegal=hex", "--unmappable=discard", "--buffer=16"},
      {"--unmappable=hex", "--buffer=17"},
  };
  for (const form &f : kForms) {
    for (const auto &policy : policies) {
      std::vector<std::string> via = {"-f", f.name, "-t", "UTF-8"};
      via.insert(via.end(), policy.begin(), policy.end());
      const result utf8 = run(via, feed(f.text));
      const std::string want = to_utf32(utf8.out, "UTF-32LE");
      for (const char *to : {"UTF-32LE", "UCS-4LE"}) {
        std::vector<std::string> args = {"-f", f.name, "-t", to};
        args.insert(args.end(), policy.begin(), policy.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        const result r = run(args, feed(f.text, 3));
        EXPECT_EQ(r.status, utf8.status);
        EXPECT_EQ(r.err, utf8.err);
        EXPECT_TRUE(r.out == want) << r.out.size() << " bytes";
      }
    }
  }
}

// Where the ways part: an illegal unit replaced under a non-identical bit
// is four U+FFFD, as --illegal=replace asks (UTF-8 output turns such a
// replacement into the unit's last byte in NI notation, four times); a
// restored notation is the one byte it names, as from every module.
TEST(IcvconvUtf32Out, ReplacementAndRestoredByteAreTheModules) {
  const result r = run({"-f", "wchar_t-PCK", "-t", "UTF-32LE",
                        "--illegal=replace", "--unmappable=hex"},
                       feed(u32({'A', 0x80, 'B'})));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, u32({'A', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 'B'}));
  const result restored =
      run({"-f", "wchar_t-eucJP", "-t", "UTF-32LE", "--restore-hex"},
          feed(u32_text("xNI--A4y")));
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(restored.out, u32({'x'}) + "\xA4" + u32({'y'}));
}

// What the system iconv writes for UTF-32 (a mark, in its own byte order)
// and UTF-32BE, byte for byte.
TEST(IcvconvUtf32Out, PlainUtf32AndBigEndianAreIconvs) {
  for (const form &f : kForms) {
    SCOPED_TRACE(f.name);
    for (const char *to : {"UTF-32", "UTF-32BE"}) {
      SCOPED_TRACE(to);
      const result r = run({"-f", f.name, "-t", to, "-c"}, feed(f.text));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, to_utf32("A\xE3\x81\x82"
                                "B",
                                to));
    }
  }
}

}  // namespace
