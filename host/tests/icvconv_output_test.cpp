// icvconv -o and standard output onto files: what a run leaves of the file
// it writes (content, inode, links, owner, mode) when it succeeds, fails
// or is ended by a signal.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "icvconv_run.h"

namespace {

using namespace icvconv_test;

const std::vector<std::string> kUtf8 = {"-f", "UTF-8", "-t", "wchar_t-PCK"};
const std::string kOld = "Hello\n";
const std::string kNew = u32_text(kOld);  // kOld converted

constexpr uid_t kNobody = 65534;

struct stat stat_of(const std::string &path) {
  struct stat st = {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// In the child: from root, become an unprivileged user, for whom a folder
// of mode 555 is not writable. Anyone else already is one.
void drop_privileges() {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
      setresuid(kNobody, kNobody, kNobody) != 0)
    _exit(126);
}

TEST(IcvconvOutput, UnwritableFolderLeavesTheFileAsItWasOnExitTwo) {
  scratch s;
  if (run({"--version"}, nullptr, nullptr, drop_privileges).status != 0)
    GTEST_SKIP() << "icvconv cannot run as uid " << kNobody
                 << " (the build tree is not readable for it)";
  const std::string ro = s.dir + "/ro", f = ro + "/f", good = s.put("g", kOld);
  const std::string tmp = s.dir + "/tmp";
  ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  ASSERT_EQ(chmod(tmp.c_str(), 01777), 0);
  auto unprivileged = [&] {
    setenv("TMPDIR", tmp.c_str(), 1);
    drop_privileges();
  };
  struct {
    std::vector<std::string> inputs;
    int status;
    std::string after;
  } cases[] = {
      {{"missing"}, 2, kOld},
      {{good, "missing"}, 2, kOld},
      {{f}, 0, kNew},  // read whole before it is written over
      {{good, f}, 0, kNew + kNew},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.inputs.back() + " after " + c.inputs.front());
    ASSERT_EQ(chmod(ro.c_str(), 0755), 0);
    s.put("ro/f", kOld);
    if (geteuid() == 0) {  // the unprivileged user's folder and file
      ASSERT_EQ(chown(ro.c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(chown(f.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
    const ino_t ino = stat_of(f).st_ino;
    std::vector<std::string> args = with(kUtf8, {"-o", f});
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    result r = run(args, nullptr, nullptr, unprivileged);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(read_file(f), c.after);
    EXPECT_EQ(stat_of(f).st_ino, ino);
    EXPECT_EQ(s.temps("/tmp"), std::vector<std::string>{});
  }
}

TEST(IcvconvOutput, StandardOutputOntoAnInputIsRefused) {
  // icvconv f >> f and icvconv < f >> f would read their own output until
  // the disk is full; the file size limit stops a run that does.
  scratch s;
  const std::string f = s.put("f", kOld);
  for (bool from_stdin : {false, true}) {
    SCOPED_TRACE(from_stdin ? "standard input" : "file argument");
    auto append_to_f = [&] {
      int fd = open(f.c_str(), O_WRONLY | O_APPEND);
      dup2(fd, 1);
      if (from_stdin) dup2(open(f.c_str(), O_RDONLY), 0);
      struct rlimit lim = {1 << 20, 1 << 20};
      setrlimit(RLIMIT_FSIZE, &lim);
    };
    result r = run(from_stdin ? kUtf8 : with(kUtf8, {f}), nullptr, nullptr,
                   append_to_f);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(": input file is output file"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(f), kOld);
  }
}

TEST(IcvconvOutput, ReplacementKeepsOwnerGroupAndMode) {
  scratch s;
  const std::string f = s.put("f", kOld), in = s.put("in", kOld);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(f.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod(f.c_str(), 0604), 0);
  const ino_t ino = stat_of(f).st_ino;
  result r = run(with(kUtf8, {"-o", f, in}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(f), kNew);
  struct stat st = stat_of(f);
  EXPECT_NE(st.st_ino, ino);  // replaced, not written over
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(st.st_uid, root ? kNobody : geteuid());
  if (root) {
    EXPECT_EQ(st.st_gid, kNobody);
  }
}

TEST(IcvconvOutput, ReplacingAnotherUsersFileDropsItsSetIdBits) {
  // A user who may write another user's set-user-ID file and its folder
  // gets a file of their own, without the bits that would run it as them.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own a file for another";
  scratch s;
  if (run({"--version"}, nullptr, nullptr, drop_privileges).status != 0)
    GTEST_SKIP() << "icvconv cannot run as uid " << kNobody;
  const std::string f = s.put("f", kOld), in = s.put("in", kOld);
  ASSERT_EQ(chown(s.dir.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(f.c_str(), 06666), 0);
  result r = run(with(kUtf8, {"-o", f, in}), nullptr, nullptr, drop_privileges);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(f), kNew);
  struct stat st = stat_of(f);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
}

TEST(IcvconvOutput, LinksAreWrittenThrough) {
  // -o names a symbolic link (to a file, or dangling), or one of two hard
  // links: the link stays, the file it reaches takes the output, and with
  // exit 2 stays as it was.
  struct {
    const char *what;
    bool dangling, hard;
    const char *input;
    int status;
  } cases[] = {
      {"symbolic link", false, false, "in", 0},
      {"dangling symbolic link", true, false, "in", 0},
      {"hard link", false, true, "in", 0},
      {"hard link, missing input", false, true, "missing", 2},
      {"symbolic link, missing input", false, false, "missing", 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scratch s;
    const std::string in = s.put("in", kOld), file = s.dir + "/file",
                      link = s.dir + "/link";
    if (!c.dangling) s.put("file", kOld);
    if (c.hard)
      ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    else
      ASSERT_EQ(symlink("file", link.c_str()), 0);
    result r = run(with(kUtf8, {"-o", link, s.dir + "/" + c.input}));
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string want =
        c.status == 0 ? kNew : (c.dangling ? std::string() : kOld);
    EXPECT_EQ(read_file(file), want);
    EXPECT_EQ(read_file(link), want);
    if (c.hard) {
      EXPECT_EQ(stat_of(link).st_ino, stat_of(file).st_ino);
      EXPECT_EQ(stat_of(file).st_nlink, 2u);
    } else {
      EXPECT_TRUE(S_ISLNK(stat_of(link).st_mode));
    }
    EXPECT_EQ(s.temps(), std::vector<std::string>{});
  }
}

TEST(IcvconvOutput, SignalLeavesNoTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    scratch s;
    const std::string out = s.put("out", kOld);
    int input = -1;
    pid_t pid = start_icvconv(with(kUtf8, {"-o", out}), sig, &input);
    // The run is under way once its temporary file exists.
    for (int i = 0; i < 500 && s.temps().empty(); ++i) usleep(10000);
    EXPECT_EQ(s.temps().size(), 1u);
    EXPECT_EQ(write(input, "abc", 3), 3);
    kill(pid, sig);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    close(input);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
    EXPECT_EQ(s.temps(), std::vector<std::string>{});
    EXPECT_EQ(read_file(out), kOld);
  }
}

TEST(IcvconvOutput, FolderAsOutputGivesOneMessage) {
  scratch s;
  result r = run(with(kUtf8, {"-o", s.dir, "/dev/null"}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "icvconv: cannot open " + s.dir + ": Is a directory\n");
}

}  // namespace
