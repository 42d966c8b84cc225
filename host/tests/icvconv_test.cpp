// icvconv run as a program: real files and pipes in, bytes, messages and
// exit codes out.

#include <gtest/gtest.h>

#include "icvconv_run.h"

namespace {

using namespace icvconv_test;

// ---- The sample
// --------------------------------------------------------------

TEST(IcvconvSample, Utf8FileGivesTheCheckedInBytes) {
  result r = run({"-f", "UTF-8", "-t", "wchar_t-PCK//TRANSLIT", kSample});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_file(kExpected));
  EXPECT_EQ(r.err, "icvconv: 4 characters replaced\n");
}

TEST(IcvconvSample, Utf32InAnyByteOrderGivesTheSameBytesAsUtf8) {
  const std::string text = read_file(kSample);
  const std::string expected = read_file(kExpected);
  const auto translit = with(kUtf32, {"--unmappable=replace"});
  result le = run(translit, feed(to_utf32(text, "UTF-32LE")));
  EXPECT_EQ(le.status, 0) << le.err;
  EXPECT_EQ(le.out, expected);
  // Big-endian with its byte-order mark.
  result be =
      run(translit, feed(u32({0xFEFF}, true) + to_utf32(text, "UTF-32BE")));
  EXPECT_EQ(be.status, 0) << be.err;
  EXPECT_EQ(be.out, expected);
  // Through the system decoder from UTF-32BE without a mark.
  result sys = run({"-f", "UTF-32BE", "-t", "wchar_t-PCK//TRANSLIT"},
                   feed(to_utf32(text, "UTF-32BE")));
  EXPECT_EQ(sys.out, expected);
}

TEST(IcvconvSample, OneBytePiecesThroughAPipeGiveTheSameBytes) {
  const std::string text = read_file(kSample);
  const std::string expected = read_file(kExpected);
  result utf8 =
      run({"-f", "UTF-8", "-t", "wchar_t-PCK//TRANSLIT"}, feed(text, 1));
  EXPECT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_EQ(utf8.out, expected);
  result utf32 = run(with(kUtf32, {"--unmappable=replace"}),
                     feed(to_utf32(text, "UTF-32LE"), 1));
  EXPECT_EQ(utf32.status, 0) << utf32.err;
  EXPECT_EQ(utf32.out, expected);

  // Hex notations cut by every read still restore, also next to a tail
  // that the policy replaces.
  std::string in = u32_text("aIL--4AbNI--41IL--") + std::string("\x01\x02", 2);
  auto args = with(kUtf32, {"--restore-hex", "--replace-incomplete"});
  result whole = run(args, feed(in));
  result pieces = run(args, feed(in, 1));
  EXPECT_EQ(whole.out, u32({'a'}) + "\x4A" + u32({'b'}) + "\x41" +
                           u32_text("IL--") + u32({'?'}));
  EXPECT_EQ(pieces.out, whole.out);
}

// The sample there and back through each pair of modules: it comes back
// equal except for the characters that share a code with another one (they
// come back as that one) and those without a code ('?'). The EUC-JP bytes
// the system writes for it come back byte for byte through both stages.
TEST(IcvconvSample, ComesBackThroughEitherWideCharacterForm) {
  const std::string text = read_file(kSample);
  const std::pair<uint32_t, uint32_t> one_way[] = {
      {0xA5, 0x5C},   {0x203E, 0x7E}, {0x2225, 0x2016}, {0xFF0D, 0x2212},
      {0xFFE0, 0xA2}, {0xFFE1, 0xA3}, {0xFFE2, 0xAC},   {0xFFE4, 0xA6},
      {0x1F600, '?'}, {0x2000B, '?'}};
  // JIS X 0212 characters of the sample: EUC code set 3, no PCK code.
  const uint32_t no_pck_code[] = {0xE9, 0xFF5E};
  for (const char *form : {"wchar_t-PCK", "wchar_t-eucJP"}) {
    SCOPED_TRACE(form);
    const bool pck = std::string(form) == "wchar_t-PCK";
    std::string expected = to_utf32(text, "UTF-32LE");
    for (size_t i = 0; i < expected.size(); i += 4) {
      uint32_t c = 0, q = '?';
      memcpy(&c, expected.data() + i, 4);
      for (const auto &m : one_way)
        if (c == m.first) memcpy(expected.data() + i, &m.second, 4);
      for (uint32_t n : no_pck_code)
        if (pck && c == n) memcpy(expected.data() + i, &q, 4);
    }
    result there =
        run({"-f", "UTF-8", "-t", std::string(form) + "//TRANSLIT", kSample});
    ASSERT_EQ(there.status, 0) << there.err;
    result back = run({"-f", form, "-t", "UTF-32LE"}, feed(there.out));
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(back.out == expected);
  }
  // The system's EUC-JP of the sample (what it has no code for left out).
  iconv_t cd = iconv_open("EUC-JP//IGNORE", "UTF-8");
  std::string euc(text.size() * 2, '\0');
  char *ip = const_cast<char *>(text.data()), *op = euc.data();
  size_t il = text.size(), ol = euc.size();
  iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  euc.resize(euc.size() - ol);
  result there = run({"-f", "EUC-JP", "-t", "wchar_t-eucJP"}, feed(euc));
  ASSERT_EQ(there.status, 0) << there.err;
  result back = run({"-f", "wchar_t-eucJP", "-t", "EUC-JP"}, feed(there.out));
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(back.out == euc);
}

TEST(IcvconvSample, SmallBuffersGiveTheSameBytes) {
  result r = run(
      {"-f", "UTF-8", "-t", "wchar_t-PCK//TRANSLIT", "--buffer=16", kSample});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_file(kExpected));
  // Many notations in a row, buffers smaller than one notation's output.
  std::string in;
  for (int i = 0; i < 50; ++i) in += u32({0x1F600 + static_cast<uint32_t>(i)});
  result big = run(with(kUtf32, {"--unmappable=hex"}), feed(in));
  result small =
      run(with(kUtf32, {"--unmappable=hex", "--buffer=16"}), feed(in, 7));
  EXPECT_EQ(big.out.size(), 50u * 96);
  EXPECT_EQ(small.out, big.out);
  // Each call then takes one unit; a notation is still taken whole.
  std::string notes = u32_text("xIL--4ANI--41y");
  result restored =
      run(with(kUtf32, {"--restore-hex", "--buffer=16"}), feed(notes));
  EXPECT_EQ(restored.out, u32({'x'}) + "\x4A\x41" + u32({'y'}));
}

// ---- Options
// -----------------------------------------------------------------

struct option_case {
  const char *name;
  std::vector<std::string> options;
  std::string input;  // UTF-32LE
  std::string output;
  int status;
  const char *err_part;  // expected in standard error, "" for none
};

TEST(IcvconvOptions, EachOptionHasItsEffect) {
  const std::string A = u32({'A'});
  const std::string tail = std::string("\x41\x00", 2);
  const option_case cases[] = {
      {"default stops at a character without code",
       {},
       A + u32({0xFF5E, 0x1F600}),
       A,
       1,
       "no code for the character in the output encoding at byte offset 4 "
       "(U+FF5E)"},
      {"unmappable=replace writes ? and counts",
       {"--unmappable=replace"},
       u32({0xFF5E, 0x1F600}),
       u32({'?', '?'}),
       0,
       "icvconv: 2 characters replaced"},
      {"unmappable=discard",
       {"--unmappable=discard"},
       u32({0xFF5E, 'A'}),
       A,
       0,
       ""},
      {"unmappable=drop", {"--unmappable=drop"}, u32({0x20AC, 'A'}), A, 0, ""},
      {"unmappable=hex",
       {"--unmappable=hex"},
       u32({0x1F600}),
       u32_text("NI--00NI--F6NI--01NI--00"),
       0,
       ""},
      {"illegal fails by default",
       {},
       A + u32({0xD800}) + A,
       A,
       1,
       "illegal input at byte offset 4"},
      {"illegal=discard", {"--illegal=discard"}, u32({0xD800, 'A'}), A, 0, ""},
      {"illegal=hex",
       {"--illegal=hex"},
       u32({0xD800}),
       u32_text("IL--00IL--D8IL--00IL--00"),
       0,
       ""},
      {"illegal=replace",
       {"--illegal=replace"},
       u32({0x110000}),
       u32({'?', '?', '?', '?'}),
       0,
       ""},
      {"-c omits both kinds", {"-c"}, u32({0xD800, 0xFF5E, 'A'}), A, 0, ""},
      {"incomplete end fails",
       {},
       A + tail,
       A,
       1,
       "incomplete character at end of input at byte offset 4"},
      {"replace-incomplete",
       {"--replace-incomplete"},
       A + tail,
       A + u32({'?'}),
       0,
       ""},
      {"restore-hex",
       {"--restore-hex"},
       u32_text("IL--4ANI--7E"),
       "\x4A\x7E",
       0,
       ""},
      {"no restore without the option",
       {},
       u32_text("IL--4A"),
       u32_text("IL--4A"),
       0,
       ""},
      {"-v counts",
       {"-v", "--unmappable=replace"},
       u32({0xFF5E, 'A', 0x20AC}),
       u32({'?', 'A', '?'}),
       0,
       "2 irreversible conversions"},
      {"-v counts discarded",
       {"-v", "-c"},
       u32({0xFF5E, 0x1F600}),
       "",
       0,
       "2 irreversible conversions"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto args = kUtf32;
    args.insert(args.end(), c.options.begin(), c.options.end());
    result r = run(args, feed(c.input));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.output);
    if (*c.err_part)
      EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, "");
  }
}

TEST(IcvconvOptions, OutputFileAndSeveralInputFiles) {
  char dir_tmpl[] = "/tmp/icvconv_filesXXXXXX";
  std::string dir = mkdtemp(dir_tmpl);
  std::string a = dir + "/a", b = dir + "/b", o = dir + "/o";
  // Each file is its own stream: the second one's mark is honoured.
  std::ofstream(a, std::ios::binary) << u32({'A'});
  std::ofstream(b, std::ios::binary) << u32({0xFEFF, 'B'}, true);
  result r = run(with(kUtf32, {"-o", o, a, b}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(o), u32({'A', 'B'}));
  std::string cmd = "rm -rf '" + dir + "'";
  EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST(IcvconvOptions, ExplainShowsMappingAndWhatTheModuleWrote) {
  std::string in = u32({0x3042, 0x2116, 0xFF5E, 0x1F600, 0xE3AC});
  result r = run(with(kUtf32, {"--explain", "--unmappable=replace"}), feed(in));
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream s(r.out);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(
      lines[0],
      "U+3042 '\xE3\x81\x82'  euc16 A4A2  -> pckwchar 0x0260  SJIS 82 A0");
  EXPECT_NE(lines[1].find("euc16 A271  -> pckwchar 0x0742  SJIS 87 82"),
            std::string::npos);
  EXPECT_NE(lines[2].find("JIS X 0212, no PCK code)  -> '?' pckwchar 0x003F"),
            std::string::npos);
  EXPECT_NE(lines[3].find("above U+FFFF"), std::string::npos);
  EXPECT_NE(lines[4].find("euc16 F521  -> pckwchar 0x34BD  SJIS F5 40"),
            std::string::npos);

  // To EUC wide characters: the eucwchar and its code set.
  result euc =
      run({"-f", "UTF-32", "-t", "wchar_t-eucJP//TRANSLIT", "--explain"},
          feed(u32({0x3042, 0xFF71, 0x2116, 0x20AC})));
  EXPECT_EQ(euc.status, 0) << euc.err;
  for (const char *line :
       {"U+3042 '\xE3\x81\x82'  euc16 A4A2  -> eucwchar 0x30001222  code set "
        "1\n",
        "euc16 00B1  -> eucwchar 0x10000031  code set 2\n",
        "euc16 A271  -> eucwchar 0x20001171  code set 3\n",
        "euc16 none (no EUC code)  -> '?' eucwchar 0x0000003F  code set 0\n"})
    EXPECT_NE(euc.out.find(line), std::string::npos) << line << euc.out;

  // Policies show what they did; an error ends the view with exit 1.
  result pol = run(with(kUtf32, {"--explain", "--unmappable=hex"}),
                   feed(u32({0x1F600, 0xD800})));
  EXPECT_EQ(pol.status, 1);
  EXPECT_NE(pol.out.find("\"NI--00NI--F6NI--01NI--00\""), std::string::npos);
  EXPECT_NE(pol.out.find("0x0000D800  illegal UTF-32  -> error"),
            std::string::npos);
  EXPECT_NE(pol.err.find("byte offset 4"), std::string::npos);
}

// The way back: one line per unit with the reader's code, the code point
// the module wrote, or what the policy did.
TEST(IcvconvOptions, ExplainTheWayBackShowsUnitCodeAndCharacter) {
  struct {
    std::vector<std::string> args;
    std::string in;
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      {{"-f", "wchar_t-PCK", "-t", "UTF-8"},
       u32({0x0260, 0x2CBD, 0x0500, 0x80}),
       1,
       {"pckwchar 0x0260  SJIS 82 A0  -> U+3042 '\xE3\x81\x82'",
        "pckwchar 0x2CBD  SJIS ED 40  -> U+7E8A '\xE7\xBA\x8A'",
        "pckwchar 0x0500  SJIS 85 40  no Unicode character  -> U+FFFD "
        "'\xEF\xBF\xBD' (counted)",
        "pckwchar 0x00000080  illegal unit  -> error: illegal input, "
        "conversion stops"}},
      // Through the encoder route the module's step is shown.
      {{"-f", "wchar_t-PCK", "-t", "SHIFT_JIS", "-c", "--unmappable=hex"},
       u32({0x0500, 0x80}) + std::string("\x60\x02", 2),
       1,
       {"pckwchar 0x0500  SJIS 85 40  no Unicode character  -> "
        "\"NI--00NI--05NI--00NI--00\"",
        "pckwchar 0x00000080  illegal unit  -> nothing written",
        "bytes 60 02  incomplete unit at end of input  -> error: incomplete "
        "input, conversion stops"}},
      {{"-f", "wchar_t-eucJP", "-t", "UTF-8"},
       u32({0x30001222, 0x10000031, 0x20001171, 0x300014A1, 0xFF}),
       0,
       {"eucwchar 0x30001222  code set 1  euc16 A4A2  -> U+3042 "
        "'\xE3\x81\x82'",
        "eucwchar 0x10000031  code set 2  euc16 00B1  -> U+FF71 "
        "'\xEF\xBD\xB1'",
        "eucwchar 0x20001171  code set 3  euc16 A271  -> U+2116 "
        "'\xE2\x84\x96'",
        "eucwchar 0x300014A1  code set 1  euc16 A9A1  no Unicode character  "
        "-> U+FFFD '\xEF\xBF\xBD' (counted)",
        "eucwchar 0x000000FF  code set 0  euc16 10FF  no Unicode character  "
        "-> U+FFFD '\xEF\xBF\xBD' (counted)"}},
      {{"-f", "wchar_t-eucJP", "-t", "UTF-8", "--restore-hex"},
       u32_text("IL--41") + u32({0x100}),
       1,
       {"\"IL--41\"  hex notation  -> U+0041 'A'",
        "eucwchar 0x00000100  illegal unit  -> error: illegal input, "
        "conversion stops"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[3]);
    // The old default (?) before the case's own options.
    auto args = c.args;
    args.insert(args.begin() + 4, "--unmappable=replace");
    result r = run(with(args, {"--explain"}), feed(c.in));
    EXPECT_EQ(r.status, c.status) << r.err;
    std::vector<std::string> lines;
    std::istringstream s(r.out);
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(IcvconvOptions, ListShowsTheModule) {
  result r = run({"-l"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("UTF-32 -> wchar_t-PCK"), std::string::npos) << r.out;
}

// -v names the ICV_MODULE_PATH entries that are not searched; without -v
// nothing is said about them, and the absolute entry is used either way.
TEST(IcvconvOptions, VerboseNamesSkippedModulePathEntries) {
  const std::string dirs = std::string("rel/mods:") + getenv("ICV_MODULE_PATH");
  auto path = [&] { setenv("ICV_MODULE_PATH", dirs.c_str(), 1); };
  for (bool verbose : {false, true}) {
    std::vector<std::string> args = kUtf32;
    if (verbose) args.push_back("-v");
    result r = run(args, feed(u32({'A'})), nullptr, path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, u32({'A'}));
    EXPECT_EQ(r.err.find("ICV_MODULE_PATH entry rel/mods skipped: not an "
                         "absolute path\n") != std::string::npos,
              verbose)
        << r.err;
  }
}

// ---- Errors
// --------------------------------------------------------------------

TEST(IcvconvErrors, UsageFilesAndConversionsExitTwo) {
  struct {
    std::vector<std::string> args;
    const char *err_part;
  } cases[] = {
      {{"-f", "UTF-32"}, "both -f FROM and -t TO are required"},
      {{"-f", "UTF-32", "-t", "wchar_t-PCK", "--bogus"}, "unknown option"},
      {{"-f", "UTF-32", "-t"}, "needs an argument"},
      {{"-f", "UTF-32", "-t", "wchar_t-PCK", "--illegal=maybe"},
       "invalid --illegal policy"},
      {{"-f", "UTF-32", "-t", "wchar_t-PCK", "--buffer=3"}, "invalid --buffer"},
      {{"-f", "UTF-32", "-t", "NOSUCH"}, "not supported"},
      {{"-f", "NO-SUCH-CODE", "-t", "wchar_t-PCK"}, "not supported"},
      {{"-f", "UTF-32", "-t", "../wchar_t-PCK"}, "refused encoding name"},
      {{"-f", "UTF-32", "-t", "wchar_t-PCK", "/nonexistent/file"},
       "cannot open /nonexistent/file"},
      {{"-f", "UTF-32", "-t", "wchar_t-PCK", "-o", "/nonexistent/dir/out"},
       "cannot open /nonexistent/dir/out"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.err_part);
    result r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
  }
}

TEST(IcvconvErrors, Utf8InputErrorsNameTheOffsetInTheInput) {
  const std::vector<std::string> utf8 = {"-f", "UTF-8", "-t", "wchar_t-PCK"};
  // Bad UTF-8 byte: what came before is written.
  result bad = run(utf8, feed("AB\xFF"
                              "C"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, u32({'A', 'B'}));
  EXPECT_NE(bad.err.find("illegal input at byte offset 2"), std::string::npos)
      << bad.err;
  // U+FFFE passes the decoder and is refused by the module: the offset is
  // still the one in the UTF-8 input.
  result nonchar = run(utf8, feed("\xE3\x81\x82"
                                  "A\xEF\xBF\xBE"));
  EXPECT_EQ(nonchar.status, 1);
  EXPECT_EQ(nonchar.out, u32({0x260, 'A'}));
  EXPECT_NE(nonchar.err.find("illegal input at byte offset 4"),
            std::string::npos)
      << nonchar.err;
  // Cut character at the very end.
  result cut = run(utf8, feed("A\xE3\x81"));
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.out, u32({'A'}));
  EXPECT_NE(
      cut.err.find("incomplete character at end of input at byte offset 1"),
      std::string::npos)
      << cut.err;
  // The same policies apply in front of the module.
  EXPECT_EQ(run(with(utf8, {"-c"}), feed("A\xFF"
                                         "B"))
                .out,
            u32({'A', 'B'}));
  EXPECT_EQ(run(with(utf8, {"--illegal=hex"}), feed("\xFF")).out,
            u32_text("IL--FF"));
  result rep =
      run(with(utf8, {"--replace-incomplete", "-v"}), feed("A\xE3\x81"));
  EXPECT_EQ(rep.out, u32({'A', '?'}));
  EXPECT_NE(rep.err.find("1 irreversible conversions"), std::string::npos);
}

// ---- Bounded memory ---------------------------------------------------------

TEST(IcvconvMemory, LargeStreamConvertsInBoundedMemory) {
  // Baseline: the same program on a tiny input.
  result small = run(kUtf32, feed(u32({'A'})));
  ASSERT_EQ(small.status, 0);

  // 64 MiB of UTF-32 through pipes on both sides: a repeating line of kana,
  // kanji, ASCII and a character without code.
  const std::string line = u32({0x3042, 0x6F22, 'x', 0xFF5E, '\n'});
  const size_t reps = (64u << 20) / line.size();
  std::string block;
  for (int i = 0; i < 1024; ++i) block += line;
  const std::string expect_line = u32({0x260, 0xA7F, 'x', '?', '\n'});
  size_t got = 0;
  bool same = true;
  result big = run(
      with(kUtf32, {"-v", "--unmappable=replace"}),
      [&](int fd) {
        for (size_t i = 0; i < reps / 1024; ++i)
          if (write(fd, block.data(), block.size()) !=
              static_cast<ssize_t>(block.size()))
            return;
      },
      [&](int fd) {
        std::vector<char> buf(1 << 16);
        for (;;) {
          ssize_t n = read(fd, buf.data(), buf.size());
          if (n <= 0) break;
          for (ssize_t i = 0; i < n; ++i, ++got)
            if (buf[i] != expect_line[got % expect_line.size()]) same = false;
        }
      });
  EXPECT_EQ(big.status, 0) << big.err;
  EXPECT_EQ(got, reps / 1024 * 1024 * expect_line.size());
  EXPECT_TRUE(same);
  EXPECT_NE(big.err.find(std::to_string(reps / 1024 * 1024) +
                         " irreversible conversions"),
            std::string::npos)
      << big.err;
  // Peak resident size stays near the baseline, far below the 64 MiB.
  EXPECT_LT(big.maxrss_kib, small.maxrss_kib + 8 * 1024)
      << "baseline " << small.maxrss_kib << " KiB";
}

}  // namespace
