// The output of icvconv: standard output, a file replaced at the end, a
// file written over at the end, or a device written directly.
#include "output.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output_file.h"
#include "progress.h"
#include "temp_removal.h"
#include "write_behind.h"

namespace icvconv {

namespace {

// Outputs up to this size are written without a thread, which would cost
// more than it saves.
constexpr size_t kDirect = size_t{1} << 20;

}  // namespace

output::output(progress &prog) : prog_(prog) {}

output::~output() {
  if (!closed_) close(false);
}

bool output::refuse(const char *what) {
  prog_.message("%s %s: %s", what, name_.c_str(), strerror(errno));
  failed_ = true;
  return false;
}

bool output::open(const std::string &path) {
  if (path == "-") return true;
  name_ = path;
  fd_ = -1;
  if (!follow_links(path, &target_)) return refuse("cannot open");
  struct stat st;
  bool exists = stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return refuse("cannot open");
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd_ >= 0 || refuse("cannot open");
  }
  if (exists && access(target_.c_str(), W_OK) != 0)
    return refuse("cannot open");
  // A file with other hard links is written over at the end, so that all
  // its names see the result; so is a file in a folder that cannot take a
  // temporary file, which then goes to the temporary folder.
  bool over = exists && st.st_nlink > 1;
  fd_ = make_temp_removed_on_signal(folder_of(target_), &temp_);
  if (fd_ < 0 && exists &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    over = true;
    fd_ = make_temp_removed_on_signal(temp_folder(), &temp_);
  }
  if (fd_ < 0) return refuse("cannot open");
  if (over) {
    // Nothing needs its name: unlinked now, it cannot be left behind.
    unlink(temp_.c_str());
    forget_temp();
    temp_.clear();
    dest_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    return dest_ >= 0 || refuse("cannot open");
  }
  if (exists) return take_owner_and_mode(fd_, st) || refuse("cannot open");
  mode_t mask = umask(0);
  umask(mask);
  return fchmod(fd_, 0666 & ~mask) == 0 || refuse("cannot open");
}

bool output::same(int fd) const {
  struct stat out, in;
  return fstat(fd_, &out) == 0 && S_ISREG(out.st_mode) && fstat(fd, &in) == 0 &&
         in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

bool output::write(const char *p, size_t n) {
  if (failed_) return false;
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return refuse("cannot write");
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool output::give(std::vector<char> &buf, size_t at, size_t n) {
  if (failed_) return false;
  if (buf.size() > write_behind::kMaxPiece) {
    // Large buffers gain little from the thread: written here, in order.
    return flush() && write(buf.data() + at, n);
  }
  if (!behind_ && direct_ + n > kDirect && !alone_) {
    behind_ = write_behind::start(fd_);
    alone_ = !behind_;
  }
  if (!behind_) {
    direct_ += n;
    return write(buf.data() + at, n);
  }
  return behind_->give(buf, at, n) || refuse("cannot write");
}

bool output::flush() {
  if (failed_) return false;
  return !behind_ || behind_->flush() || refuse("cannot write");
}

bool output::close(bool keep) {
  if (closed_) return !failed_;
  closed_ = true;
  if (behind_) {
    if (!failed_ && !behind_->flush()) refuse("cannot write");
    behind_.reset();
  }
  keep = keep && !failed_;
  if (dest_ >= 0) {
    if (keep && !copy_over(fd_, dest_)) keep = refuse("cannot write");
    if (::close(dest_) != 0 && keep) keep = refuse("cannot write");
  }
  if (fd_ >= 0 && ::close(fd_) != 0 && !failed_) keep = refuse("cannot write");
  if (temp_.empty()) return !failed_;
  if (keep && rename(temp_.c_str(), target_.c_str()) != 0)
    keep = refuse("cannot write");
  if (!keep) unlink(temp_.c_str());
  forget_temp();
  return !failed_;
}

}  // namespace icvconv
