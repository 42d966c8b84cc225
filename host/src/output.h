// Where icvconv writes: standard output, or the file of -o.
//
// A regular file (or one that does not exist yet) is written through a
// temporary file in the same folder, renamed over it at the end, so that
// an -o naming an input loses nothing and a failed run leaves the file as
// it was. Links are resolved first, so the rename replaces the file and
// not the link. Anything else (a device, a FIFO, a terminal) is written
// directly, and so is a file in a folder that cannot take the temporary
// file. Every write and the close are checked.
#ifndef ICVCONV_OUTPUT_H
#define ICVCONV_OUTPUT_H

#include <stddef.h>
#include <sys/types.h>

#include <string>

namespace icvconv {

class progress;

class output {
 public:
  explicit output(progress &prog) : prog_(prog) {}
  ~output();
  output(const output &) = delete;
  output &operator=(const output &) = delete;

  // Opens FILE ("-" for standard output). False after a message.
  bool open(const std::string &path);

  // Writes to an open descriptor instead, which close() then closes (for
  // programs that drive the pipeline as a library).
  void use(int fd, const std::string &name) {
    fd_ = fd;
    name_ = name;
  }

  // Writes all of p[0..n). False after a message (given once).
  bool write(const char *p, size_t n);

  // Ends the output. keep: the file takes what was written; otherwise a
  // replaced file stays as it was. False after a message.
  bool close(bool keep);

  bool failed() const { return failed_; }

  // Whether fd is the file being written in place (its folder could not
  // take a temporary file): reading it would read what was just written.
  bool same(int fd) const;

 private:
  progress &prog_;
  int fd_ = 1;
  std::string name_ = "standard output";
  std::string target_, temp_;  // temp_ empty: written directly
  bool failed_ = false, closed_ = false, in_place_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

}  // namespace icvconv

#endif  // ICVCONV_OUTPUT_H
