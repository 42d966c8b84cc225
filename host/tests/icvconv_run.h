// Runs icvconv as a program for the tests: real pipes and files in, bytes,
// messages, exit codes and peak resident size out.
#ifndef ICVCONV_RUN_H
#define ICVCONV_RUN_H

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace icvconv_test {

struct result {
  int status = -1;  // exit code, or -1 when killed by a signal
  std::string out, err;
  long maxrss_kib = 0;
};

inline std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// In a forked child: runs icvconv with the arguments in place of the
// child (exit 127 when it cannot be started).
[[noreturn]] inline void exec_icvconv(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(ICVCONV_BIN));
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execv(ICVCONV_BIN, argv.data());
  _exit(127);
}

// In the parent: starts icvconv with the arguments, its standard input the
// read end of a pipe whose write end is left in *input, and `sig` given its
// default action in the child. The caller writes, signals and waits.
inline pid_t start_icvconv(const std::vector<std::string> &args, int sig,
                           int *input) {
  int in[2];
  if (pipe(in) != 0) abort();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    signal(sig, SIG_DFL);
    exec_icvconv(args);
  }
  close(in[0]);
  *input = in[1];
  return pid;
}

// A folder of its own, readable by everyone so that an unprivileged run
// can reach it; removed with all it holds.
struct scratch {
  std::string dir;
  scratch() {
    char tmpl[] = "/tmp/icvconv_testXXXXXX";
    dir = mkdtemp(tmpl);
    chmod(dir.c_str(), 0755);
  }
  ~scratch() {
    std::string cmd = "chmod -R u+rwx '" + dir + "'; rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  std::string put(const std::string &name, const std::string &bytes) {
    std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // The names in a folder of it, in order; with `prefix`, only those that
  // start with it.
  std::vector<std::string> names(const std::string &sub = "",
                                 const std::string &prefix = "") const {
    std::vector<std::string> found;
    DIR *d = opendir((dir + sub).c_str());
    if (!d) return found;
    while (struct dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." &&
          name.compare(0, prefix.size(), prefix) == 0)
        found.push_back(name);
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    return found;
  }
  // The names in a folder of it that start with ".icvconv-".
  std::vector<std::string> temps(const std::string &sub = "") const {
    return names(sub, ".icvconv-");
  }
};

// Runs icvconv with the arguments. The feeder, when given, writes the
// standard input through a pipe; otherwise standard input is /dev/null.
// The sink, when given, reads standard output through a pipe instead of
// collecting it.
// `in_child` runs in the child just before the program starts (to change
// its descriptors or environment).
inline result run(const std::vector<std::string> &args,
                  std::function<void(int)> feeder = nullptr,
                  std::function<void(int)> sink = nullptr,
                  std::function<void()> in_child = nullptr) {
  char out_tmpl[] = "/tmp/icvconv_outXXXXXX";
  char err_tmpl[] = "/tmp/icvconv_errXXXXXX";
  int out_fd = mkstemp(out_tmpl), err_fd = mkstemp(err_tmpl);
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) abort();
  pid_t pid = fork();
  if (pid == 0) {
    if (feeder) {
      dup2(in_pipe[0], 0);
    } else {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    }
    dup2(sink ? out_pipe[1] : out_fd, 1);
    dup2(err_fd, 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
    if (in_child) in_child();
    exec_icvconv(args);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  std::thread reader;
  if (sink) reader = std::thread([&] { sink(out_pipe[0]); });
  signal(SIGPIPE, SIG_IGN);
  if (feeder) feeder(in_pipe[1]);
  close(in_pipe[1]);
  if (reader.joinable()) reader.join();
  close(out_pipe[0]);
  int st = 0;
  struct rusage ru;
  wait4(pid, &st, 0, &ru);
  result r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.maxrss_kib = ru.ru_maxrss;
  r.out = read_file(out_tmpl);
  r.err = read_file(err_tmpl);
  close(out_fd);
  close(err_fd);
  unlink(out_tmpl);
  unlink(err_tmpl);
  return r;
}

inline std::function<void(int)> feed(std::string bytes, size_t piece = 0) {
  return [bytes, piece](int fd) {
    size_t step = piece ? piece : bytes.size();
    for (size_t i = 0; i < bytes.size(); i += step) {
      size_t n = std::min(step, bytes.size() - i);
      if (write(fd, bytes.data() + i, n) != static_cast<ssize_t>(n)) return;
      if (piece) usleep(300);  // let the reader take each piece alone
    }
  };
}

inline std::string u32(std::initializer_list<uint32_t> cps, bool be = false) {
  std::string s;
  for (uint32_t c : cps)
    for (int i = 0; i < 4; ++i) {
      int shift = be ? 8 * (3 - i) : 8 * i;
      s += static_cast<char>((c >> shift) & 0xFF);
    }
  return s;
}

inline std::string u32_text(const std::string &ascii) {
  std::string s;
  for (char c : ascii) s += u32({static_cast<unsigned char>(c)});
  return s;
}

// UTF-8 to UTF-32 by the system's iconv, as an independent reference.
inline std::string to_utf32(const std::string &utf8, const char *code) {
  iconv_t cd = iconv_open(code, "UTF-8");
  std::string out(utf8.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(utf8.data());
  size_t il = utf8.size();
  char *o = out.data();
  size_t ol = out.size();
  if (iconv(cd, &in, &il, &o, &ol) == static_cast<size_t>(-1)) abort();
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

inline const std::string kSample = std::string(ICV_SAMPLES_DIR) + "/sample.txt";
inline const std::string kExpected =
    std::string(ICV_SAMPLES_DIR) + "/sample.pckwchar";
inline const std::vector<std::string> kUtf32 = {"-f", "UTF-32", "-t",
                                                "wchar_t-PCK"};

inline std::vector<std::string> with(std::vector<std::string> base,
                                     std::initializer_list<std::string> more) {
  base.insert(base.end(), more);
  return base;
}

}  // namespace icvconv_test

#endif  // ICVCONV_RUN_H
