// icvconv as a pipeline: room-checked writes at any buffer size, bounded
// memory under every policy, safe output files, checked writes, several
// files, its own notations, the encoder stage and exact offsets.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "icvconv_run.h"

namespace {

using namespace icvconv_test;

const std::vector<std::string> kUtf8 = {"-f", "UTF-8", "-t",
                                        "wchar_t-PCK//TRANSLIT"};

struct temp_dir {
  std::string path;
  temp_dir() {
    char tmpl[] = "/tmp/icvconv_pipeXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~temp_dir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) abort();
  }
  std::string put(const std::string &name, const std::string &bytes) const {
    std::string p = path + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

std::function<void()> stdout_to(const char *path) {
  return [path] {
    int fd = open(path, O_WRONLY);
    dup2(fd, 1);
    close(fd);
  };
}

// The host writes IL--XX for each illegal byte in front of the module, at
// every buffer size, also when the notation falls at the end of a full
// buffer; the module is never handed more than its buffer holds.
TEST(IcvconvPipeline, DecoderNotationsFitAtEveryBufferSize) {
  const std::string line =
      std::string("\xff\xff") + std::string(65531, 'a') + "\xff";
  const std::string expected =
      u32_text("IL--FFIL--FF" + std::string(65531, 'a') + "IL--FF");
  for (const char *size : {"16", "17", "64", "1000", "65536"}) {
    SCOPED_TRACE(size);
    result r =
        run(with(kUtf8, {"--illegal=hex", std::string("--buffer=") + size}),
            feed(line));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes";
    result small =
        run(with(kUtf8, {"--illegal=hex", std::string("--buffer=") + size}),
            feed("\xff\xff"
                 "aaaaaaaaaaa\xff"));
    EXPECT_EQ(small.out, u32_text("IL--FFIL--FFaaaaaaaaaaaIL--FF"));
  }
}

// 16 MiB of bytes that are illegal UTF-8, under the policies that go on.
TEST(IcvconvPipeline, IllegalRunsConvertInBoundedMemory) {
  result base = run(kUtf8, feed("a"));
  ASSERT_EQ(base.status, 0);
  const std::string chunk(1 << 20, '\xff');
  for (const char *policy : {"-c", "--illegal=replace"}) {
    SCOPED_TRACE(policy);
    size_t got = 0;
    result r = run(
        with(kUtf8, {policy}),
        [&](int fd) {
          for (int i = 0; i < 16; ++i)
            if (write(fd, chunk.data(), chunk.size()) !=
                static_cast<ssize_t>(chunk.size()))
              return;
        },
        [&](int fd) {
          std::vector<char> buf(1 << 16);
          for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;)
            got += static_cast<size_t>(n);
        });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, std::string(policy) == "-c" ? 0u : 64u << 20);
    EXPECT_LT(r.maxrss_kib, base.maxrss_kib + 32 * 1024)
        << "baseline " << base.maxrss_kib << " KiB";
  }
}

TEST(IcvconvPipeline, OutputOntoTheInputKeepsItsData) {
  temp_dir d;
  const std::string text = read_file(kSample);
  const std::string expected = read_file(kExpected);
  std::string x = d.put("x", text);
  chmod(x.c_str(), 0640);
  std::string link = d.path + "/link";
  ASSERT_EQ(symlink("x", link.c_str()), 0);

  result direct = run(with(kUtf8, {"-o", x, x}));
  EXPECT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(read_file(x), expected);
  struct stat st;
  ASSERT_EQ(stat(x.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  d.put("x", text);
  result linked = run(with(kUtf8, {"-o", link, link}));
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_EQ(read_file(x), expected);
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A conversion error keeps what came before it; an unknown conversion
  // leaves the file alone.
  d.put("x", "AB\xff");
  EXPECT_EQ(run(with(kUtf8, {"-o", x, x})).status, 1);
  EXPECT_EQ(read_file(x), u32({'A', 'B'}));
  EXPECT_EQ(run({"-f", "UTF-8", "-t", "NOSUCH", "-o", x, x}).status, 2);
  EXPECT_EQ(read_file(x), u32({'A', 'B'}));

  // A write that fails (here: past a file size limit) is exit 2 and leaves
  // the file as it was.
  result big = run(with(kUtf8, {"-o", x, kSample}), nullptr, nullptr, [] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {100, 100};
    setrlimit(RLIMIT_FSIZE, &lim);
  });
  EXPECT_EQ(big.status, 2);
  EXPECT_NE(big.err.find("cannot write " + x), std::string::npos) << big.err;
  EXPECT_EQ(read_file(x), u32({'A', 'B'}));

  // A device is written, not replaced; "-" is standard output; "" is no
  // name.
  result null = run(with(kUtf8, {"-o", "/dev/null", kSample}));
  EXPECT_EQ(null.status, 0) << null.err;
  result dash = run(with(kUtf8, {"-o", "-", kSample}));
  EXPECT_EQ(dash.out, expected);
  result empty = run(with(kUtf8, {"-o", "", kSample}));
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.out, "");
}

TEST(IcvconvPipeline, UnwritableOutputIsExitTwo) {
  const std::vector<std::vector<std::string>> runs = {
      with(kUtf8, {kSample}), {"-l"}, {"--help"}, {"--version"}};
  for (const auto &args : runs) {
    SCOPED_TRACE(args[0]);
    result full = run(args, nullptr, nullptr, stdout_to("/dev/full"));
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find("cannot write standard output"), std::string::npos)
        << full.err;
    result closed = run(args, nullptr, nullptr, [] { close(1); });
    EXPECT_EQ(closed.status, 2) << closed.err;
  }
  // Through the decoder too, and to an -o file.
  result dec = run(with(kUtf8, {"-o", "/dev/full", kSample}));
  EXPECT_EQ(dec.status, 2);
  EXPECT_NE(dec.err.find("cannot write /dev/full"), std::string::npos);

  // A closed standard input is not taken over by the -o file.
  temp_dir d;
  std::string o = d.path + "/o";
  result no_in =
      run(with(kUtf8, {"-o", o}), nullptr, nullptr, [] { close(0); });
  EXPECT_EQ(no_in.status, 2);
  EXPECT_NE(no_in.err.find("cannot read standard input"), std::string::npos)
      << no_in.err;
  EXPECT_NE(access(o.c_str(), F_OK), 0) << "a failed run replaced -o";
}

TEST(IcvconvPipeline, MissingFileAmongSeveralIsReportedTheRestConverted) {
  temp_dir d;
  std::string a = d.put("a", "A"), c = d.put("c", "C");
  result r = run(with(kUtf8, {a, d.path + "/missing", c}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, u32({'A', 'C'}));
  EXPECT_NE(r.err.find("cannot open " + d.path + "/missing"), std::string::npos)
      << r.err;
}

// A notation written by the host for an illegal source byte was not in the
// input: --restore-hex leaves it as text; one in the input is restored.
TEST(IcvconvPipeline, HostNotationsAreNotRestored) {
  auto args = with(kUtf8, {"--illegal=hex", "--restore-hex"});
  result r = run(args, feed("a\xff"
                            "IL--41b"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, u32_text("aIL--FF") + "\x41" + u32({'b'}));
  EXPECT_EQ(run(args, feed("a\xff"
                           "IL--41b",
                           1))
                .out,
            r.out);
}

TEST(IcvconvPipeline, MessagesNameWhatWasLookedFor) {
  result lacking = run({"-f", "STUB", "-t", "LACKING"}, nullptr, nullptr,
                       [] { setenv("ICV_MODULE_PATH", ICVH_STUB_DIR, 1); });
  EXPECT_EQ(lacking.status, 2);
  EXPECT_NE(lacking.err.find("lacks the entry point _icv_iconvstr"),
            std::string::npos)
      << lacking.err;
  result unknown = run({"-f", "NO-SUCH-CODE", "-t", "wchar_t-PCK"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("UTF-32_TO_wchar_t-PCK"), std::string::npos)
      << unknown.err;
  EXPECT_EQ(unknown.err.find("UTF-8_TO_wchar_t-PCK"), std::string::npos)
      << unknown.err;
}

TEST(IcvconvPipeline, VersionHelpAndSilent) {
  result v = run({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("icvconv ", 0), 0u) << v.out;
  result q = run({"-?"});
  EXPECT_EQ(q.status, 0);
  EXPECT_NE(q.out.find("Usage:"), std::string::npos);
  result s = run(with(kUtf8, {"-s"}), feed("A\xff"));
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.out, u32({'A'}));
  EXPECT_EQ(s.err, "");
}

// --unmappable=fail stops at the character without a code, at its offset
// in the input, with everything before it written.
TEST(IcvconvPipeline, UnmappableFailStopsAtTheCharacter) {
  struct {
    std::vector<std::string> args;
    std::string input, output;
    const char *offset;
  } cases[] = {
      {with(kUtf8, {"--unmappable=fail"}),
       "AB\xe2\x82\xac"
       "C",
       u32({'A', 'B'}), "byte offset 2"},
      {with(kUtf32, {"--unmappable=fail"}), u32({'A', 0x3042, 0x20AC, 'B'}),
       u32({'A', 0x260}), "byte offset 8"},
      {with(kUtf32, {"--unmappable=fail", "--restore-hex"}),
       u32_text("AIL--41") + u32({0xFF5E}), u32({'A'}) + "\x41",
       "byte offset 28"},
      // Skipped bytes before it, cut by the end of a read.
      {with(kUtf8, {"-c", "--unmappable=fail", "--buffer=16"}),
       std::string(14, 'a') + "\xaa\xec\xb7\xe2\x82\xac",
       u32_text(std::string(14, 'a')), "byte offset 17"},
      // After a notation the host writes for an illegal byte.
      {with(kUtf8, {"--illegal=hex", "--restore-hex", "--unmappable=fail",
                    "--buffer=16"}),
       std::string(20, 'a') + "\xc8\xc8\x87",
       u32_text(std::string(20, 'a') + "IL--C8"), "byte offset 21"},
      {with(kUtf8, {"--unmappable=fail", "--buffer=16"}),
       std::string(5000, 'x') + "\xe2\x82\xac",
       u32_text(std::string(5000, 'x')), "byte offset 5000"},
      // Right behind illegal bytes the module replaces, one that begins no
      // sequence (0xF5 up) among them: found at every buffer size.
      {with(kUtf8, {"--illegal=replace", "--unmappable=fail"}),
       "\xff\xe2\x82\xac", u32({'?'}), "byte offset 1"},
      {with(kUtf8,
            {"--replace-incomplete", "--unmappable=fail", "--buffer=65536"}),
       "\xe3\x81\x82\xf9\xe2\x82\xac", u32({0x260, '?'}), "byte offset 4"},
      // And behind a valid prefix that the next byte makes illegal.
      {with(kUtf8, {"--replace-incomplete", "--unmappable=fail"}),
       "\xed\xe2\x82\xac", u32({'?'}), "byte offset 1"},
      {with(kUtf8, {"--replace-incomplete", "--unmappable=fail"}),
       "\xe3\x81"
       "A\xe2\x82\xac",
       u32({'?', '?', 'A'}), "byte offset 3"},
      // Behind what begins like a notation but is none.
      {with(kUtf8,
            {"--restore-hex", "--replace-incomplete", "--unmappable=fail"}),
       "IL--4\xcf\x8c", u32_text("IL--4"), "byte offset 5"},
      // An illegal prefix ended by a notation, which is restored.
      {with(kUtf8, {"--illegal=hex", "--restore-hex", "--unmappable=fail"}),
       "\xdeIL--41\xe2\x82\xac", u32_text("IL--DE") + "\x41", "byte offset 7"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.offset);
    result r = run(c.args, feed(c.input));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out == c.output) << r.out.size();
    EXPECT_NE(r.err.find(c.offset), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no code"), std::string::npos) << r.err;
  }
  // Without such a character nothing changes.
  EXPECT_EQ(
      run(with(kUtf8, {"--unmappable=fail"}), feed("a\xe3\x81\x82\xe6\xbc\xa2"))
          .out,
      u32({'a', 0x260, 0xA7F}));
}

// The offset the module's refusal is reported at, far into a stream
// decoded in large pieces, is the one the system iconv reports for the
// same character.
TEST(IcvconvPipeline, OffsetsThroughTheDecoderAreExact) {
  const std::string text = std::string(100000, 'a') + "\xe3\x81\x82" +
                           std::string(70000, 'b') + "\xef\xbf\xbe" + "c";
  const size_t at = 100000 + 3 + 70000;
  for (const char *code : {"UTF-8", "UTF-16LE", "SHIFT_JIS"}) {
    SCOPED_TRACE(code);
    std::string in = text;
    size_t expect = at;
    if (std::string(code) != "UTF-8") {
      // The same text up to the refused character, in that encoding.
      iconv_t cd = iconv_open(code, "UTF-8");
      std::string head(text.substr(0, at)), out(head.size() * 2 + 16, '\0');
      char *ip = head.data(), *op = out.data();
      size_t il = head.size(), ol = out.size();
      ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
      iconv_close(cd);
      out.resize(out.size() - ol);
      expect = out.size();
      if (std::string(code) == "SHIFT_JIS") {
        in = out + "\xff" + "c";  // a byte Shift_JIS does not have
      } else {
        in = out + std::string("\xfe\xff", 2) + std::string("c\0", 2);
      }
    }
    for (const char *buf : {"--buffer=16", "--buffer=4096", "--buffer=65536"}) {
      SCOPED_TRACE(buf);
      result r = run({"-f", code, "-t", "wchar_t-PCK", buf}, feed(in));
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("at byte offset " + std::to_string(expect) + " ("),
                std::string::npos)
          << r.err;
    }
  }
}

// A leading U+FEFF in an input whose encoding fixes the byte order is a
// character (no PCK code: '?'), in every file of a run, and the offsets
// after it stay those of the input; only UTF-32 read by the module itself
// starts with a mark.
TEST(IcvconvPipeline, LeadingFeffIsACharacterWhereTheOrderIsFixed) {
  temp_dir dir;
  const std::string q = u32({'?'}), a = u32({'A'});
  struct {
    const char *code;
    std::string text, expected;
  } cases[] = {
      {"UTF-8",
       "\xef\xbb\xbf"
       "A",
       q + a},
      {"UTF-32LE", u32({0xFEFF, 'A'}), q + a},
      {"UTF-32BE", u32({0xFEFF, 'A'}, true), q + a},
      {"ucs-4le", u32({0xFEFF, 'A'}), q + a},
      {"UCS-4", u32({0xFEFF, 'A'}, true), q + a},
      {"UTF-32", u32({0xFEFF, 'A'}, true), a},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    std::string one = dir.put("one", c.text), two = dir.put("two", c.text);
    result r = run({"-f", c.code, "-t", "wchar_t-PCK//TRANSLIT", one, two});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected + c.expected);
  }
  // The view has no line for the decoder's own mark: the text's U+FEFF
  // is its first character.
  result view = run(with(kUtf8, {"--explain"}), feed("\xef\xbb\xbf"
                                                     "A"));
  EXPECT_EQ(view.status, 0) << view.err;
  EXPECT_EQ(
      view.out.rfind("U+FEFF '\xef\xbb\xbf'  euc16 none (no PCK code)", 0), 0u)
      << view.out;
  EXPECT_EQ(std::count(view.out.begin(), view.out.end(), '\n'), 2);
  // An illegal byte after the mark is reported where it is.
  result r = run(with(kUtf8, {"--buffer=16"}), feed("\xef\xbb\xbf"
                                                    "A\xff"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, q + a);
  EXPECT_NE(r.err.find("at byte offset 4 (byte 0xFF)\n"), std::string::npos)
      << r.err;
}

// Labelled UTF-32 goes straight into the UTF-32 module behind the host's
// own mark: an illegal unit is reported at its offset in the file (the
// mark is not input), at every buffer size, in both byte orders, and
// --illegal=hex writes the module's notation of the unit's bytes as they
// are in the file.
TEST(IcvconvPipeline, LabelledUtf32IsReadByTheModuleAtFileOffsets) {
  for (bool be : {false, true}) {
    const std::string in = u32({'A', 'B', 0xD800, 'C'}, be);
    const std::string code = be ? "UTF-32BE" : "UTF-32LE";
    for (const char *buf : {"--buffer=16", "--buffer=65536"}) {
      SCOPED_TRACE(code + " " + buf);
      result r = run({"-f", code, "-t", "wchar_t-PCK", buf}, feed(in));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, u32({'A', 'B'}));
      EXPECT_NE(r.err.find("at byte offset 8"), std::string::npos) << r.err;
    }
    result hex =
        run({"-f", code, "-t", "wchar_t-PCK", "--illegal=hex"}, feed(in));
    EXPECT_EQ(hex.status, 0) << hex.err;
    EXPECT_EQ(hex.out, u32_text(be ? "ABIL--00IL--00IL--D8IL--00C"
                                   : "ABIL--00IL--D8IL--00IL--00C"));
  }
}

// Under //IGNORE without -c, input the module's reader refuses and the
// host steps over is omitted and the exit status is 1, as with a system
// decoder in front; -c makes it 0. The omitted bytes are counted by the
// module's own units: a maximal subpart of UTF-8, a unit of UTF-32.
TEST(IcvconvPipeline, IgnoreCountsTheIllegalInputTheModuleOmits) {
  struct {
    const char *code;
    std::string in, out;
    const char *count;
  } cases[] = {
      {"UTF-8",
       "a\xe3\x81"
       "b\xff",
       u32({'a', 'b'}), "(3 characters"},
      {"UTF-8", "a\xf0\x9f\x98", u32({'a'}), nullptr},  // cut: incomplete
      {"UTF-32LE", u32({'a', 0x110000, 'b'}), u32({'a', 'b'}), "(4 characters"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.code) + ", " + std::to_string(c.in.size()));
    result r = run({"-f", c.code, "-t", "wchar_t-PCK//IGNORE"}, feed(c.in));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    if (c.count) {
      EXPECT_NE(r.err.find(c.count), std::string::npos) << r.err;
    }
    result quiet =
        run({"-c", "-f", c.code, "-t", "wchar_t-PCK//IGNORE"}, feed(c.in));
    EXPECT_EQ(quiet.status, c.count ? 0 : 1) << quiet.err;
    EXPECT_EQ(quiet.out, c.out);
  }
  // A character without a code before illegal units the host steps over,
  // all of a buffer: found where it is, whatever the buffer size.
  for (const char *buf : {"--buffer=16", "--buffer=65536"}) {
    result r = run({"-f", "UTF-32", "-t", "wchar_t-PCK", "--illegal=discard",
                    "--unmappable=fail", buf},
                   feed(u32({0x1100, 0xD800, 0xD800, 0xD800}) + "\x02"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("byte offset 0 (U+1100)"), std::string::npos)
        << buf << ": " << r.err;
  }
}

// A module whose output the system iconv encodes: the stub copies bytes
// from x-test to UTF-8.
TEST(IcvconvPipeline, EncoderStageAfterTheModule) {
  auto stub = [] { setenv("ICV_MODULE_PATH", ICVCONV_STUB_DIR, 1); };
  const std::string text = read_file(kSample);
  std::string utf16 = text;
  {
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    std::string out(text.size() * 4, '\0');
    char *ip = utf16.data(), *op = out.data();
    size_t il = utf16.size(), ol = out.size();
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
    iconv_close(cd);
    out.resize(out.size() - ol);
    utf16 = out;
  }
  for (const char *buf : {"--buffer=16", "--buffer=65536"}) {
    SCOPED_TRACE(buf);
    result r = run({"-f", "x-test", "-t", "UTF-16LE", buf, kSample}, nullptr,
                   nullptr, stub);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == utf16);
  }
  // Characters without a code in TO, under each policy.
  const std::string in =
      "A\xe3\x81\x82"
      "B";
  struct {
    const char *policy;
    std::string out;
    int status;
  } cases[] = {
      {"--unmappable=replace", "A?B", 0},
      {"--unmappable=discard", "AB", 0},
      {"--unmappable=hex", "ANI--E3NI--81NI--82B", 0},
      {"--unmappable=fail", "A", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.policy);
    result r = run({"-f", "x-test", "-t", "ISO-8859-1", c.policy, "-v"},
                   feed(in), nullptr, stub);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (c.status)
      EXPECT_NE(r.err.find("at byte offset 1"), std::string::npos) << r.err;
    else
      EXPECT_NE(r.err.find("1 irreversible"), std::string::npos) << r.err;
  }
  // The offset of such a character far into the stream.
  result far =
      run({"-f", "x-test", "-t", "ISO-8859-1", "--unmappable=fail"},
          feed(std::string(90000, 'z') + "\xe3\x81\x82"), nullptr, stub);
  EXPECT_EQ(far.status, 1);
  EXPECT_NE(far.err.find("at byte offset 90000"), std::string::npos) << far.err;
}

}  // namespace
