// Where icvconv writes: standard output, or the file of -o.
//
// A regular file (or one that does not exist yet) is written through a
// temporary file in the same folder, renamed over it at the end with the
// old file's owner, group and mode, so that an -o naming an input loses
// nothing and a failed run leaves the file as it was. Symbolic links are
// followed first (a dangling one to the file it names), so the rename
// replaces the file and not the link. A file with several hard links, or
// in a folder that cannot take the temporary file, is written over from
// the temporary file only at the end, when the run keeps its output.
// Anything else (a device, a FIFO, a terminal) is written directly. Every
// write and the close are checked.
//
// The first MiB is written at once; after that a writer thread
// (write_behind.h) writes the buffers give() hands it while the program
// converts on. A failed write of the thread is reported by the next
// give(), flush() or close().
#ifndef ICVCONV_OUTPUT_H
#define ICVCONV_OUTPUT_H

#include <stddef.h>

#include <memory>
#include <string>
#include <vector>

namespace icvconv {

class progress;
class write_behind;

class output {
 public:
  explicit output(progress &prog);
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

  // Writes buf[at..at+n) as write() does, or hands buf to the writer thread
  // and puts a free buffer of the same size in its place.
  bool give(std::vector<char> &buf, size_t at, size_t n);

  // Returns once all that was given to give() is written: before a
  // message that must follow the output. False after a message.
  bool flush();

  // Ends the output. keep: the file takes what was written; otherwise a
  // replaced file stays as it was. False after a message.
  bool close(bool keep);

  bool failed() const { return failed_; }

  // Whether fd is the regular file that is written directly (standard
  // output redirected to it): reading it would read what was just written.
  bool same(int fd) const;

 private:
  // A message "WHAT FILE: errno's text"; marks the output failed.
  bool refuse(const char *what);

  progress &prog_;
  int fd_ = 1;     // where the output is written
  int dest_ = -1;  // the file written over from fd_ at the end, or -1
  std::string name_ = "standard output";
  std::string target_, temp_;  // temp_: the file renamed over target_
  std::unique_ptr<write_behind> behind_;  // the writer thread, once started
  size_t direct_ = 0;   // bytes written before the writer thread starts
  bool alone_ = false;  // no thread could be had: all is written here
  bool failed_ = false, closed_ = false;
};

}  // namespace icvconv

#endif  // ICVCONV_OUTPUT_H
