// The writer thread behind icvconv's output: the bytes in order whatever
// the pieces, bytes not held back, a failed write reported and nothing
// after it, and icvconv as a program on outputs large enough for the
// thread: pipes, files, messages after the output, readers that close
// early, a file size limit, a signal while the thread writes.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <random>

#include "icvconv_run.h"
#include "write_behind.h"

namespace {

using namespace icvconv_test;
using icvconv::write_behind;

// The sample's checked-in bytes are those of //TRANSLIT (4 replacements).
const std::vector<std::string> kUtf8 = {"-f", "UTF-8", "-t",
                                        "wchar_t-PCK//TRANSLIT"};

// Bytes that show a piece out of order or lost: each position differs.
std::string pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (auto &c : s) c = static_cast<char>(rng());
  return s;
}

// Reads a descriptor to its end in a thread of its own.
struct drain {
  std::string got;
  std::thread t;
  explicit drain(int fd)
      : t([this, fd] {
          char buf[1 << 16];
          for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<size_t>(n));
        }) {}
  std::string wait() {
    t.join();
    return got;
  }
};

// Pieces of all sizes up to the largest the thread takes, through a pipe,
// arrive whole and in order; each buffer given is replaced by one of its
// size.
TEST(IcvconvWriteBehind, PiecesArriveInOrder) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  drain reader(p[0]);
  const std::string all = pattern(24 << 20, 1);
  std::mt19937 rng(2);
  size_t at = 0;
  {
    auto w = write_behind::start(p[1]);
    ASSERT_TRUE(w);
    while (at < all.size()) {
      size_t size = std::uniform_int_distribution<size_t>(
          1, write_behind::kMaxPiece)(rng);
      size_t n = std::min<size_t>(rng() % (size + 1), all.size() - at);
      std::vector<char> buf(size);
      memcpy(buf.data(), all.data() + at, n);
      ASSERT_TRUE(w->give(buf, 0, n));
      ASSERT_EQ(buf.size(), size);
      at += n;
      if (rng() % 64 == 0) {
        ASSERT_TRUE(w->flush());
      }
    }
    ASSERT_TRUE(w->flush());
  }
  close(p[1]);
  std::string got = reader.wait();
  close(p[0]);
  ASSERT_EQ(got.size(), all.size());
  EXPECT_TRUE(got == all);
}

// What is given is written soon, not only when a batch is full: a slow
// stream is not held back; flush() returns once it is all written.
TEST(IcvconvWriteBehind, SmallPiecesAreNotHeldBack) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  auto w = write_behind::start(p[1]);
  ASSERT_TRUE(w);
  for (int round = 0; round < 3; ++round) {
    std::vector<char> buf(4096, static_cast<char>('a' + round));
    ASSERT_TRUE(w->give(buf, 10, 100));
    struct pollfd pf = {p[0], POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, 10000), 1) << "round " << round;
    char got[200];
    ASSERT_EQ(read(p[0], got, sizeof got), 100);
    EXPECT_EQ(std::string(got, 100), std::string(100, 'a' + round));
  }
  std::vector<char> buf(1000, 'z');
  ASSERT_TRUE(w->give(buf, 0, 1000));
  ASSERT_TRUE(w->flush());
  int avail = 0;
  ASSERT_EQ(ioctl(p[0], FIONREAD, &avail), 0);
  EXPECT_EQ(avail, 1000);
  w.reset();
  close(p[1]);
  close(p[0]);
}

// A failed write is returned, with its errno, by the next give() or
// flush() and by every one after it; nothing given later is written.
TEST(IcvconvWriteBehind, FailedWriteIsReportedAndEndsTheWriting) {
  signal(SIGPIPE, SIG_IGN);
  struct {
    const char *what;
    int err;
  } cases[] = {{"/dev/full", ENOSPC}, {"closed pipe", EPIPE}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    int fd, p[2] = {-1, -1};
    if (c.err == ENOSPC) {
      fd = open("/dev/full", O_WRONLY);
    } else {
      ASSERT_EQ(pipe(p), 0);
      close(p[0]);
      fd = p[1];
    }
    ASSERT_GE(fd, 0);
    auto w = write_behind::start(fd);
    ASSERT_TRUE(w);
    std::vector<char> buf(65536, 'x');
    bool ok = true;
    for (int i = 0; i < 1000 && ok; ++i) ok = w->give(buf, 0, buf.size());
    if (ok) ok = w->flush();
    EXPECT_FALSE(ok);
    EXPECT_EQ(errno, c.err);
    errno = 0;
    EXPECT_FALSE(w->give(buf, 0, buf.size()));
    EXPECT_EQ(errno, c.err);
    EXPECT_FALSE(w->flush());
    w.reset();
    close(fd);
  }
}

// Nothing after a failed write: a pipe whose reader stops reading and
// closes sees no byte after the failure, and the thread gives up on the
// rest however much was given.
TEST(IcvconvWriteBehind, NothingIsWrittenAfterAFailure) {
  signal(SIGPIPE, SIG_IGN);
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  auto w = write_behind::start(fd);
  ASSERT_TRUE(w);
  std::vector<char> buf(1024, 'y');
  ASSERT_TRUE(w->give(buf, 0, buf.size()) || errno == ENOSPC);
  EXPECT_FALSE(w->flush());
  // A second descriptor in its place would get the bytes if any write
  // were still made through fd.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(dup2(p[1], fd), fd);
  EXPECT_FALSE(w->give(buf, 0, buf.size()));
  EXPECT_FALSE(w->flush());
  w.reset();
  close(fd);
  close(p[1]);
  char c;
  EXPECT_EQ(read(p[0], &c, 1), 0);
  close(p[0]);
}

// icvconv's input and output of several MiB: the sample text repeated.
struct big_text {
  std::string in, out;
  explicit big_text(size_t reps) {
    std::string s = read_file(kSample), e = read_file(kExpected);
    for (size_t i = 0; i < reps; ++i) {
      in += s;
      out += e;
    }
  }
};
const big_text &big() {
  static const big_text t(12000);  // 10 MiB of output
  return t;
}

std::function<void(int)> collect(std::string *got) {
  return [got](int fd) {
    char buf[1 << 16];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
      got->append(buf, static_cast<size_t>(n));
  };
}

// To a pipe and to a file, with pieces of every size the pump makes
// (--buffer: the smallest, the default, one the thread takes whole, one
// larger than it takes), the bytes are the module's, in order.
TEST(IcvconvWriteBehind, LargeOutputIsExact) {
  const big_text &t = big();
  scratch s;
  const std::string in = s.put("in", t.in), out = s.dir + "/out";
  for (const char *buf : {"--buffer=16", "--buffer=65536", "--buffer=1000000",
                          "--buffer=4194304"}) {
    SCOPED_TRACE(buf);
    std::string got;
    result r = run(with(kUtf8, {buf}), feed(t.in), collect(&got));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "icvconv: 48000 characters replaced\n");
    EXPECT_EQ(got.size(), t.out.size());
    EXPECT_TRUE(got == t.out);
    result f = run(with(kUtf8, {buf, "-o", out, in}));
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_TRUE(read_file(out) == t.out);
  }
}

// A message follows the output before it: standard output and standard
// error into one pipe give all the converted bytes, then the message, as a
// synchronous writer does.
TEST(IcvconvWriteBehind, MessageFollowsTheOutput) {
  const big_text &t = big();
  const uint64_t at = t.in.size();
  std::string got;
  result r = run(with(kUtf8, {"--buffer=65536"}), feed(t.in + "\xff" + "A"),
                 collect(&got), [] { dup2(1, 2); });
  EXPECT_EQ(r.status, 1);
  const std::string msg =
      "icvconv: standard input: cannot convert: illegal "
      "input at byte offset " +
      std::to_string(at);
  ASSERT_GT(got.size(), t.out.size());
  EXPECT_TRUE(got.compare(0, t.out.size(), t.out) == 0);
  EXPECT_EQ(got.substr(t.out.size(), msg.size()), msg)
      << got.substr(t.out.size());
}

// A reader that closes after 2 MiB: the program ends by SIGPIPE as it does
// without the thread, or, with SIGPIPE ignored, fails with the message of a
// failed write and exit 2.
TEST(IcvconvWriteBehind, ReaderClosingEarly) {
  const big_text &t = big();
  auto two_mib = [](int fd) {
    std::vector<char> buf(1 << 16);
    size_t got = 0;
    while (got < (2u << 20)) {
      ssize_t n = read(fd, buf.data(), buf.size());
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    close(fd);
  };
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE default");
    int st = 0;
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    char err_tmpl[] = "/tmp/icvconv_wb_errXXXXXX";
    int err = mkstemp(err_tmpl);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err, 2);
      for (int fd : {in[0], in[1], out[0], out[1], err}) close(fd);
      signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
      exec_icvconv(kUtf8);
    }
    close(in[0]);
    close(out[1]);
    std::thread reader(two_mib, out[0]);
    signal(SIGPIPE, SIG_IGN);
    feed(t.in)(in[1]);
    close(in[1]);
    reader.join();
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    std::string msg = read_file(err_tmpl);
    close(err);
    unlink(err_tmpl);
    if (ignored) {
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << st;
      EXPECT_EQ(msg, "icvconv: cannot write standard output: Broken pipe\n");
    } else {
      EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGPIPE) << st;
      EXPECT_EQ(msg, "");
    }
  }
}

// A file size limit the thread runs into, with -o naming a file or a new
// name. With SIGXFSZ ignored the write fails with EFBIG: the message of a
// failed write, exit 2. With its default action the signal ends the program.
// Either way the -o file is as it was (or still absent) and no temporary
// file is left.
TEST(IcvconvWriteBehind, FailedWriteLeavesTheFileAsItWas) {
  const big_text &t = big();
  for (bool exists : {true, false}) {
    for (bool ignored : {true, false}) {
      SCOPED_TRACE(std::string(exists ? "file" : "new name") +
                   (ignored ? ", SIGXFSZ ignored" : ", SIGXFSZ default"));
      scratch s;
      const std::string in = s.put("in", t.in);
      const std::string out = exists ? s.put("out", "old\n") : s.dir + "/out";
      result r = run(with(kUtf8, {"-o", out, in}), nullptr, nullptr, [=] {
        signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
        struct rlimit rl = {3u << 20, 3u << 20};
        setrlimit(RLIMIT_FSIZE, &rl);
      });
      if (ignored) {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "icvconv: cannot write " + out + ": File too large\n");
      } else {
        EXPECT_EQ(r.status, -1);  // ended by the signal
      }
      if (exists) {
        EXPECT_EQ(read_file(out), "old\n");
        EXPECT_EQ(s.names(), (std::vector<std::string>{"in", "out"}));
      } else {
        EXPECT_EQ(s.names(), std::vector<std::string>{"in"});
      }
    }
  }
}

// SIGINT, SIGTERM, SIGHUP while the thread writes: the handler removes the
// temporary file and the signal ends the program.
TEST(IcvconvWriteBehind, SignalWhileTheThreadWritesLeavesNoTemporary) {
  const big_text &t = big();
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    scratch s;
    const std::string out = s.put("out", "old\n");
    int input = -1;
    pid_t pid = start_icvconv(with(kUtf8, {"-o", out}), sig, &input);
    // Past the first MiB the thread writes; the run then waits for input.
    const size_t part = t.in.size() / 2;
    ASSERT_EQ(write(input, t.in.data(), part), static_cast<ssize_t>(part));
    std::string tmp;
    for (int i = 0; i < 500; ++i) {
      std::string ls = "find '" + s.dir + "' -name '.icvconv-*' -size +2M";
      FILE *f = popen(ls.c_str(), "r");
      char line[512] = "";
      if (f && fgets(line, sizeof line, f)) tmp = line;
      if (f) pclose(f);
      if (!tmp.empty()) break;
      usleep(10000);
    }
    EXPECT_FALSE(tmp.empty()) << "the temporary file did not grow";
    kill(pid, sig);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    close(input);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
    EXPECT_EQ(read_file(out), "old\n");
    EXPECT_EQ(s.names(), std::vector<std::string>{"out"});
  }
}

}  // namespace
