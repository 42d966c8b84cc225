// A signal handler may only use async-signal-safe calls and data that is
// written atomically, so it finds the file to remove through the one
// record below: a lock-free atomic pointer to the path that the output
// object owns. It is the program's only mutable global; a handler has no
// other way to learn what to remove.
#include "temp_removal.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "output_file.h"

namespace icvconv {

namespace {

std::atomic<const char *> temp_path{nullptr};
static_assert(std::atomic<const char *>::is_always_lock_free,
              "the signal handler needs a lock-free pointer");

// SIGXFSZ: a write past the file size limit, which ends the program too.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

extern "C" void remove_and_end(int sig) {
  const char *path = temp_path.load();
  if (path) unlink(path);
  // The signal is blocked while the handler runs: raised again with the
  // default action, it ends the program as soon as the handler returns.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

int make_temp_removed_on_signal(const std::string &folder, std::string *path) {
  struct sigaction sa = {};
  sa.sa_handler = remove_and_end;
  sigfillset(&sa.sa_mask);
  sigset_t these, before;
  sigemptyset(&these);
  for (int sig : kSignals) {
    sigaddset(&these, sig);
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      sigaction(sig, &sa, nullptr);
  }
  sigprocmask(SIG_BLOCK, &these, &before);
  int fd = make_temp(folder, path);
  if (fd >= 0) temp_path.store(path->c_str());
  int e = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = e;
  return fd;
}

void forget_temp() { temp_path.store(nullptr); }

}  // namespace icvconv
