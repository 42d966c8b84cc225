// The output of icvconv: standard output, a file replaced at the end, or a
// device written directly.
#include "output.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "progress.h"

namespace icvconv {

namespace {

std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a path names after its links; the path itself when it does not
// exist yet (or is a dangling link: then written through the link).
std::string resolved(const std::string &path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

}  // namespace

output::~output() {
  if (!closed_) close(false);
}

bool output::open(const std::string &path) {
  if (path == "-") return true;
  name_ = path;
  target_ = resolved(path);
  struct stat st;
  bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) {
      prog_.message("cannot open %s: %s", path.c_str(), strerror(errno));
      return false;
    }
    return true;
  }
  if (exists && access(target_.c_str(), W_OK) != 0) {
    prog_.message("cannot open %s: %s", path.c_str(), strerror(errno));
    return false;
  }
  std::string tmpl = folder_of(target_) + "/.icvconv-XXXXXX";
  fd_ = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd_ < 0 && exists &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A file in a folder we cannot write to is written in place, as
    // iconv(1) does; the caller refuses to read it then (same()).
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ >= 0) {
      in_place_ = true;
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      return true;
    }
  }
  if (fd_ < 0) {
    prog_.message("cannot open %s: %s", path.c_str(), strerror(errno));
    return false;
  }
  temp_ = tmpl;
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd_, mode) != 0) {
    prog_.message("cannot open %s: %s", path.c_str(), strerror(errno));
    return false;
  }
  return true;
}

bool output::same(int fd) const {
  struct stat st;
  return in_place_ && fstat(fd, &st) == 0 && st.st_dev == dev_ &&
         st.st_ino == ino_;
}

bool output::write(const char *p, size_t n) {
  if (failed_) return false;
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      prog_.message("cannot write %s: %s", name_.c_str(), strerror(errno));
      failed_ = true;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool output::close(bool keep) {
  if (closed_) return !failed_;
  closed_ = true;
  if (::close(fd_) != 0 && !failed_) {
    prog_.message("cannot write %s: %s", name_.c_str(), strerror(errno));
    failed_ = true;
  }
  if (temp_.empty()) return !failed_;
  if (keep && !failed_) {
    if (rename(temp_.c_str(), target_.c_str()) == 0) return true;
    prog_.message("cannot write %s: %s", name_.c_str(), strerror(errno));
    failed_ = true;
  }
  unlink(temp_.c_str());
  return false;
}

}  // namespace icvconv
