// Progress shown on a terminal's standard error during a long conversion,
// and the messages that must first clear it.
#ifndef ICVCONV_PROGRESS_H
#define ICVCONV_PROGRESS_H

#include <stdint.h>

#include <string>

namespace icvconv {

class progress {
 public:
  explicit progress(bool on);
  void start(const std::string &name);
  void add(uint64_t bytes);
  void clear();
  // A message on standard error: "icvconv: " and the text, on its own line.
  void message(const char *fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  bool on_, shown_ = false;
  std::string name_;
  uint64_t bytes_ = 0;
  double started_ = 0, last_ = 0;
};

}  // namespace icvconv

#endif  // ICVCONV_PROGRESS_H
