// The table of encoding names (host/names/charsets.txt): each form's
// canonical name, the name the glibc bridge registers, and its other
// spellings, all matched with ASCII case ignored. libicvhost turns every
// spelling into the canonical name before it looks for a module file, and
// icvconv before it chooses its stages, so every entry accepts the same
// names. Plain C++ without the library, for libicvhost.
#ifndef ICV_NAMES_H
#define ICV_NAMES_H

#include <stddef.h>

namespace icvnames {

constexpr int kMaxSpellings = 8;

struct form {
  const char *name;                      // canonical, as in module file names
  const char *gconv;                     // the glibc bridge's name, or nullptr
  const char *spellings[kMaxSpellings];  // others, ending with nullptr
};

// The rows of the table.
size_t count();
const form &at(size_t i);

// 1 when a and b are equal with ASCII case ignored.
bool same(const char *a, const char *b);

// The canonical name for any spelling in the table; other names as given.
const char *canonical(const char *name);

// The canonical name of a conversion's output: as canonical(), and UTF-32
// for the names of little-endian UTF-32 without a mark (UTF-32LE, UTF32LE,
// UCS-4LE), which is what the family's modules to UTF-32 write.
const char *output_canonical(const char *name);

}  // namespace icvnames

#endif  // ICV_NAMES_H
