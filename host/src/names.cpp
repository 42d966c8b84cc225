// The table of encoding names (see names.h).
#include "names.h"

#include <initializer_list>

namespace icvnames {
namespace {

// Names are resolved by scanning these rows in order, so the first match wins; an unknown name
// comes back as the caller's own pointer.
constexpr form kForms[] = {
#include "icv_names.inc"
};

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

size_t count() { return sizeof kForms / sizeof kForms[0]; }

const form &at(size_t i) { return kForms[i]; }

bool same(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  // At least one string has ended here, so a mere prefix fails: "UTF-3" against "UTF-32" compares
  // the terminator with '2'.
  return *a == *b;
}

const char *canonical(const char *name) {
  if (!name) return name;
  for (const form &f : kForms) {
    if (same(name, f.name)) return f.name;
    // The scan stops only at nullptr, so a row has room for seven spellings at most.
    for (const char *const *s = f.spellings; *s; ++s)
      if (same(name, *s)) return f.name;
  }
  return name;
}

const char *output_canonical(const char *name) {
  if (!name) return name;
  // Checked ahead of the table, so a row for these names cannot change the result.
  for (const char *le : {"UTF-32LE", "UTF32LE", "UCS-4LE"})
    if (same(name, le)) return "UTF-32";
  return canonical(name);
}

}  // namespace icvnames
