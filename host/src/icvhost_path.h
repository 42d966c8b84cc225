// The module search path of libicvhost: the absolute entries of
// ICV_MODULE_PATH, then the module folder installed next to the library.
#ifndef ICVHOST_PATH_H
#define ICVHOST_PATH_H

#include <stddef.h>

namespace icvh {

// Longest path the loader builds (folder, '/', module file name, NUL).
constexpr int kPathMax = 4096;

// Calls fn for every entry of the search path in order: note is null for a
// folder that is searched, else it says why the entry is skipped. Empty
// entries and folders already listed are passed over silently, in one
// pass over the variable. Returns the number of folders searched, or -1
// when fn returned non-zero or memory ran out (errno ENOMEM).
int walk(int (*fn)(const char *dir, const char *note, void *ctx), void *ctx);

// The folders searched, copied once per lookup.
struct folders {
  char *buf = nullptr;
  const char **dirs = nullptr;
  size_t count = 0;

  // False with errno ENOMEM when the copy cannot be allocated.
  bool open();
  ~folders();
};

}  // namespace icvh

#endif  // ICVHOST_PATH_H
