// Results that must not depend on how the input and the output are cut:
// error offsets behind the module and through stateful decoders, the count
// of irreversible conversions, the size of the pump's buffers, and a module
// that never makes room reported as the module's fault.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include "icvconv_run.h"
#include "icvhost.h"
#include "options.h"
#include "output.h"
#include "pipeline.h"
#include "progress.h"
#include "pump.h"
#include "vok_iconv.h"

namespace {

using namespace icvconv_test;

const char *const kBuffers[] = {"--buffer=16", "--buffer=17", "--buffer=610",
                                "--buffer=65536", "--buffer=1048576"};

// The offset as the message gives it, ended by the line's end or by the
// character named after it.
std::string offset_text(const std::string &err, size_t at) {
  const std::string text = "at byte offset " + std::to_string(at);
  for (const char *end : {"\n", " ("})
    if (err.find(text + end) != std::string::npos) return text;
  return "(no " + text + ")";
}

// The module stops at a character without a code that the encoder after it
// refuses; the offset is that of the character in the module's input.
TEST(IcvconvBuffer, EncoderRefusalBehindTheModuleIsAtItsUnit) {
  // 0x1062 is U+4E16, 0x3979 a private-use character EUC-JP and Shift_JIS
  // lack, 0x076F a code without a character (the module's own stop).
  std::string in;
  for (int i = 0; i < 1000; ++i) in += u32({'A'});
  in += u32({0x1062, 0x3979, 0x076F});
  struct {
    const char *to;
    std::string tail;
  } cases[] = {{"EUC-JP", "\xc0\xa4"}, {"SHIFT_JIS", "\x90\xa2"}};
  for (const auto &c : cases) {
    for (const char *buf : kBuffers) {
      SCOPED_TRACE(std::string(c.to) + " " + buf);
      result r =
          run({"-f", "wchar_t-PCK", "-t", c.to, "--unmappable=fail", buf},
              feed(in));
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out == std::string(1000, 'A') + c.tail) << r.out.size();
      EXPECT_NE(r.err.find(offset_text(r.err, 4004)), std::string::npos)
          << r.err;
    }
  }
}

// An ill-formed prefix that the next byte ends is replaced byte by byte,
// also where a read ends right after it (the module alone would take it
// for a character cut short and replace it once), and in runs longer than
// anything the host could keep back.
TEST(IcvconvBuffer, IllFormedPrefixesAtTheEndOfAReadArePerByte) {
  const struct {
    const char *from;
    std::string unit;  // a prefix, ended by the next one
    int count;
  } cases[] = {{"UTF-8", "\xee\xbc", 12},
               {"UTF-8", "\xe2", 12},
               {"UTF-8", "\xde", 100},
               {"eucJP", "\x8f\xa1", 12},
               {"eucJP", "\x8f\xa1", 100}};
  for (const auto &c : cases) {
    std::string in = std::string(13, 'a');
    for (int i = 0; i < c.count; ++i) in += c.unit;
    in += "~\n";
    std::string want;
    for (int i = 0; i < 13; ++i) want += u32({'a'});
    for (size_t i = 0; i < c.count * c.unit.size(); ++i) want += u32({'?'});
    want += u32({'~', '\n'});
    const std::string to =
        std::string(c.from) == "eucJP" ? "wchar_t-eucJP" : "wchar_t-PCK";
    for (const char *buf : kBuffers) {
      SCOPED_TRACE(std::string(c.from) + " " + buf);
      result r =
          run({"-f", c.from, "-t", to, "--replace-incomplete", buf}, feed(in));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(r.out == want)
          << r.out.size() << " bytes, not " << want.size();
    }
  }
}

// The UTF-7 decoder takes the base64 characters at the end of a read into
// its state and refuses a unit only with what follows it: '3' here starts
// a low surrogate without a high one. Refused at offset 65535, also where
// a read ends right after it; under the hex policy its own notation is
// written, not that of the byte after it.
TEST(IcvconvBuffer, Utf7RunCutByAReadIsJudgedWhole) {
  std::string text = std::string(65518, 'a') + "+IkYDAc/IKwwogAA/3wH-";
  for (int i = 0; i < 10; ++i) text += "hello world\n";
  std::string hex;
  for (const char *buf : kBuffers) {
    SCOPED_TRACE(buf);
    result r =
        run({"-f", "UTF-7", "-t", "wchar_t-PCK//TRANSLIT", buf}, feed(text));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(offset_text(r.err, 65535)), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.size(), 65524u * 4);
    result h = run(
        {"-f", "UTF-7", "-t", "wchar_t-PCK//TRANSLIT", "--illegal=hex", buf},
        feed(text));
    EXPECT_EQ(h.status, 0) << h.err;
    EXPECT_NE(h.out.find(u32_text("IL--33")), std::string::npos);
    if (hex.empty()) hex = h.out;
    EXPECT_TRUE(h.out == hex);
  }
}

// An escape sequence writes nothing and belongs to the character after it,
// also where the decoder's output ends right before that character: here
// 0x2B44 of JIS X 0213 plane 1, U+00E6 U+0300, which PCK lacks.
TEST(IcvconvBuffer, EscapeBeforeARefusedCharacterIsNotItsOffset) {
  const std::string in =
      "ab\x1b$(Q$\"$$\x1b(Bcd" + std::string(40, 'e') + "\x1b$(Q+D\x1b(Bf";
  for (const char *buf : kBuffers) {
    SCOPED_TRACE(buf);
    result r = run(
        {"-f", "ISO-2022-JP-3", "-t", "wchar_t-PCK", "--unmappable=fail", buf},
        feed(in));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(offset_text(r.err, in.find("+D"))), std::string::npos)
        << r.err;
  }
}

// Each character without a code is counted once, however often the output
// ran out of room on it, and nothing from a stop on is counted.
TEST(IcvconvBuffer, IrreversibleConversionsCountOnce) {
  std::string e_acute;
  for (int i = 0; i < 1000; ++i) e_acute += "\xc3\xa9";
  for (const char *buf : kBuffers) {
    SCOPED_TRACE(buf);
    for (const char *policy : {"--unmappable=hex", "--unmappable=replace"}) {
      result r = run({"-f", "UTF-8", "-t", "wchar_t-PCK", policy, "-v", buf},
                     feed(e_acute));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("icvconv: 1000 irreversible"), std::string::npos)
          << policy << ": " << r.err;
    }
    result stop = run(
        {"-f", "UTF-8", "-t", "wchar_t-PCK", "--unmappable=fail", "-v", buf},
        feed("A" + e_acute));
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.err.find("icvconv: 0 irreversible"), std::string::npos)
        << stop.err;
  }
}

// The same through the C ABI: a host that offers little room per call and
// retries after each E2BIG sees every character counted once. U+20AC has
// no PCK code: the module counts its '?' (4 bytes) or its notation (four
// of 24 bytes) before it writes them.
TEST(IcvconvBuffer, LibraryCountsOnceAcrossRetries) {
  struct {
    int behavior;
    size_t room;
  } cases[] = {{0, 7}, {CONV_NON_IDENTICAL_REPLACE_HEX, 99}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behavior);
    icvh_t cd = icvh_open_attr("wchar_t-PCK", "UTF-32", c.behavior);
    ASSERT_NE(cd, reinterpret_cast<icvh_t>(-1));
    std::string in;
    for (int i = 0; i < 50; ++i) in += u32({'a', 0x20AC});
    char *ip = in.data();
    size_t il = in.size(), returned = 0;
    for (int calls = 0; il > 0 && calls < 10000; ++calls) {
      char out[100];
      char *op = out;
      size_t ol = c.room;
      size_t r = icvh_iconv(cd, &ip, &il, &op, &ol);
      if (r != static_cast<size_t>(-1))
        returned += r;
      else
        ASSERT_EQ(errno, E2BIG);
    }
    EXPECT_EQ(il, 0u);
    EXPECT_EQ(icvh_irreversible(cd), 50u);
    EXPECT_EQ(returned, 50u);
    icvh_close(cd);
  }
}

// A module that fails every call with E2BIG, whatever the room, is a fault
// of the module, not of the input.
TEST(IcvconvBuffer, ModuleThatNeverMakesRoomIsAFault) {
  result r = run({"-f", "x-full", "-t", "UTF-8"}, feed("abc"), nullptr,
                 [] { setenv("ICV_MODULE_PATH", ICVCONV_STUB_FULL_DIR, 1); });
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("module " ICVCONV_STUB_FULL_DIR "/x-full_TO_UTF-8.so"
                       " made no progress"),
            std::string::npos)
      << r.err;
}

// Runs the pump over `input` with the options; the buffers must not grow.
void expect_bounded(const icvconv::options &o, size_t bufsize,
                    const std::string &input) {
  icvconv::pipeline pl;
  std::string why;
  ASSERT_TRUE(icvconv::build_pipeline(o, &pl, &why)) << why;
  int in = memfd_create("in", 0);
  ASSERT_EQ(write(in, input.data(), input.size()),
            static_cast<ssize_t>(input.size()));
  lseek(in, 0, SEEK_SET);
  icvconv::progress prog(false);
  icvconv::output sink(prog);
  sink.use(open("/dev/null", O_WRONLY), "/dev/null");
  icvconv::pump p(std::move(pl.stages), bufsize, sink, prog, true);
  const size_t held = p.buffer_bytes();
  p.convert(in, "input");
  EXPECT_EQ(p.buffer_bytes(), held);
  EXPECT_TRUE(sink.close(true));
  close(in);
}

// The encoder writes its notation only with room for any text of its own;
// a sink buffer the drain has just emptied has that room, so it stays the
// size it was.
TEST(IcvconvBuffer, SinkBufferStaysItsSize) {
  icvconv::options o;
  o.from = "wchar_t-PCK";
  o.to = "SHIFT_JIS";
  o.illegal = icvconv::policy::kHex;
  o.replace_incomplete = true;
  const std::string input(
      "RRRRRRRR1UTF-3RRRRRRRRRRRRRRRRRRRRRRRRRRIL--E7RRRRRRRRRRR\xfa"
      "B0\x00\x00\x00\x00T\xff\xff\xff\xff\xff\xff\xff\x00\x92 \x01\x00\x01"
      "\x00\xda\xff\x02T\xff\xff\xff\xff\xff\xff\xff\x00\x92 \x01\x00\x01"
      "\x00\xda_",
      99);
  expect_bounded(o, 610, input);
}

}  // namespace
