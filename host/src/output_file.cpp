/*
 * Finds the file an output path really names, creates a temporary file, and either gives that file
 * the old one's owner and mode or copies it over the old one. output::open() follows the links
 * first, because the temporary file belongs in the final target's folder: rename() cannot cross
 * file systems. The functions share no state and report failure through errno.
 */
#include "output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace icvconv {

std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool follow_links(const std::string &path, std::string *target) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = p;
      return true;
    }
    char buf[PATH_MAX];
    ssize_t n = readlink(p.c_str(), buf, sizeof buf);
    if (n < 0) return false;
    // readlink() cuts a long target without an error, so a full buffer may hold only part of it.
    if (static_cast<size_t>(n) == sizeof buf) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string to(buf, static_cast<size_t>(n));
    // A relative target counts from the link's folder: /a/b pointing to c/d becomes /a/c/d.
    p = to[0] == '/' ? to : folder_of(p) + "/" + to;
  }
  errno = ELOOP;
  return false;
}

int make_temp(const std::string &folder, std::string *path) {
  std::string tmpl = folder + "/.icvconv-XXXXXX";
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd >= 0) *path = tmpl;
  return fd;
}

std::string temp_folder() {
  const char *dir = secure_getenv("TMPDIR");
  return dir && dir[0] == '/' ? dir : "/tmp";
}

bool take_owner_and_mode(int fd, const struct stat &st) {
  // Another user's file becomes ours, in its group where we may.
  if (fchown(fd, st.st_uid, st.st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Our own group too; the checks below drop what no longer applies.
  }
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (now.st_uid != st.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
  if (now.st_gid != st.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
  // Set last, since fchown() can clear the set-ID bits. If the owner could not be given, 04755
  // becomes 0755.
  return fchmod(fd, mode) == 0;
}

bool copy_over(int from, int to) {
  char buf[65536];
  // pread() takes its own offset, so it does not matter that writing left the descriptor's
  // position at the end.
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(from, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w =
          pwrite(to, buf + done, static_cast<size_t>(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
    at += n;
  }
  // Without the cut, a longer old file would keep its tail behind the new content.
  return ftruncate(to, at) == 0;
}

}  // namespace icvconv
