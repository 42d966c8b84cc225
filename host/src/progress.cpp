// Progress on a terminal, shown after one second and four times a second.
#include "progress.h"

#include <stdarg.h>
#include <stdio.h>
#include <time.h>

namespace icvconv {

namespace {

// Keeps a running count of the bytes read and redraws one status line in place; a message erases
// that line first, so the two never share a line. Monotonic time keeps changes of the system clock
// out of the intervals.
double now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

progress::progress(bool on) : on_(on) { started_ = last_ = now(); }

void progress::start(const std::string &name) { name_ = name; }

void progress::add(uint64_t bytes) {
  bytes_ += bytes;
  if (!on_) return;
  double t = now();
  // started_ is set only at construction, so a later file does not wait out the first second
  // again.
  if (t - started_ < 1.0 || t - last_ < 0.25) return;
  last_ = t;
  fprintf(stderr, "\ricvconv: %s: %.1f MiB read", name_.c_str(),
          static_cast<double>(bytes_) / 1048576.0);
  shown_ = true;
}

void progress::clear() {
  if (shown_) fprintf(stderr, "\r\033[K");
  shown_ = false;
}

void progress::message(const char *fmt, ...) {
  clear();
  fputs("icvconv: ", stderr);
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  fputc('\n', stderr);
}

}  // namespace icvconv
