// The module search path. Modules are code that every program using the
// library runs, so the path holds only folders someone chose: absolute
// ICV_MODULE_PATH entries (read with secure_getenv, so a set-user-ID or
// set-group-ID program ignores them) and the module folder that was
// installed with the library, found from where the library itself was
// loaded. Nothing of the build tree and no relative or current folder.

#include "icvhost_path.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "icvhost.h"

#ifndef ICVH_MODULE_SUBDIR
#define ICVH_MODULE_SUBDIR "vok_iconv/modules"
#endif

namespace icvh {
namespace {

const char kVariable[] = "ICV_MODULE_PATH";

// Any object of the library: its address tells where the library is.
const char kAnchor = 0;

struct entry {
  const char *p;
  size_t n;
};

// The entry that starts at p, ending at ':' or NUL, trailing '/' removed
// (a lone "/" stays).
entry entry_at(const char *p) {
  size_t n = strcspn(p, ":");
  while (n > 1 && p[n - 1] == '/') --n;
  return {p, n};
}

const char *next_entry(const char *p) {
  p += strcspn(p, ":");
  return *p ? p + 1 : nullptr;
}

bool same(entry a, entry b) { return a.n == b.n && memcmp(a.p, b.p, a.n) == 0; }

// The absolute entries already searched, so that a folder listed again is
// passed over in one pass over the variable: an open-addressed table of
// at least twice as many slots as entries.
class seen_set {
 public:
  seen_set() = default;
  seen_set(const seen_set &) = delete;
  seen_set &operator=(const seen_set &) = delete;
  ~seen_set() { free(slots_); }

  // False with errno ENOMEM.
  bool reserve(size_t entries) {
    size_t n = 16;
    while (n < 2 * entries) n *= 2;
    slots_ = static_cast<entry *>(calloc(n, sizeof *slots_));
    mask_ = n - 1;
    return slots_ != nullptr;
  }

  // True when e was not in the set; it is then.
  bool add(entry e) {
    size_t i = slot_of(e);
    if (slots_[i].p) return false;
    slots_[i] = e;
    return true;
  }

  bool has(entry e) const { return slots_[slot_of(e)].p != nullptr; }

 private:
  // The slot holding e, or the empty one where it goes.
  size_t slot_of(entry e) const {
    size_t h = 14695981039346656037ull;  // FNV-1a
    for (size_t k = 0; k < e.n; ++k)
      h = (h ^ static_cast<unsigned char>(e.p[k])) * 1099511628211ull;
    size_t i = h & mask_;
    while (slots_[i].p && !same(slots_[i], e)) i = (i + 1) & mask_;
    return i;
  }

  entry *slots_ = nullptr;
  size_t mask_ = 0;
};

// The number of entries of a value of the variable (null: none).
size_t entries_in(const char *env) {
  size_t n = 0;
  for (const char *p = env; p; p = next_entry(p)) ++n;
  return n;
}

// The module folder next to the library, as installed.
bool installed_folder(char *out) {
#ifdef ICVH_MODULE_DIR_ABSOLUTE
  int n = snprintf(out, kPathMax, "%s", ICVH_MODULE_DIR_ABSOLUTE);
#else
  Dl_info info;
  if (!dladdr(&kAnchor, &info) || !info.dli_fname || info.dli_fname[0] != '/')
    return false;
  const char *slash = strrchr(info.dli_fname, '/');
  // The library's folder without "bin/../lib" steps, for messages.
  char lib[kPathMax], real[PATH_MAX];
  int k = snprintf(lib, sizeof lib, "%.*s",
                   static_cast<int>(slash - info.dli_fname), info.dli_fname);
  if (k <= 0 || k >= kPathMax) return false;
  const char *dir = realpath(lib, real) ? real : lib;
  int n = snprintf(out, kPathMax, "%s/%s", dir, ICVH_MODULE_SUBDIR);
#endif
  return n > 0 && n < kPathMax;
}

}  // namespace

int walk(int (*fn)(const char *dir, const char *note, void *ctx), void *ctx) {
  const char *env = secure_getenv(kVariable);
  if (!env) {
    const char *raw = getenv(kVariable);
    if (raw && *raw &&
        fn(raw, "ignored: the program runs with raised privileges", ctx))
      return -1;
  }
  seen_set seen;
  if (!seen.reserve(entries_in(env) + 1)) {
    errno = ENOMEM;
    return -1;
  }
  int searched = 0;
  char dir[kPathMax];
  for (const char *p = env; p; p = next_entry(p)) {
    entry e = entry_at(p);
    if (e.n == 0) continue;
    const char *note = nullptr;
    if (e.n >= sizeof dir) {
      note = "skipped: too long";
      e.n = sizeof dir - 1;
    } else if (e.p[0] != '/') {
      note = "skipped: not an absolute path";
    } else if (!seen.add(e)) {
      continue;
    }
    memcpy(dir, e.p, e.n);
    dir[e.n] = '\0';
    if (fn(dir, note, ctx)) return -1;
    if (!note) ++searched;
  }
  if (installed_folder(dir) && !seen.has({dir, strlen(dir)})) {
    if (fn(dir, nullptr, ctx)) return -1;
    ++searched;
  }
  return searched;
}

namespace {

struct collector {
  folders *f;
  size_t used, room, max;
};

int collect(const char *dir, const char *note, void *ctx) {
  auto *c = static_cast<collector *>(ctx);
  if (note) return 0;
  size_t n = strlen(dir) + 1;
  if (c->f->count == c->max || c->room - c->used < n) return 1;
  char *copy = c->f->buf + c->used;
  memcpy(copy, dir, n);
  c->used += n;
  c->f->dirs[c->f->count++] = copy;
  return 0;
}

}  // namespace

bool folders::open() {
  // Room for every entry of the variable and the installed folder.
  const char *env = secure_getenv(kVariable);
  size_t env_len = env ? strlen(env) : 0, entries = entries_in(env) + 1;
  size_t room = env_len + 1 + kPathMax;
  buf = static_cast<char *>(malloc(room));
  dirs = static_cast<const char **>(malloc(entries * sizeof *dirs));
  if (!buf || !dirs) return false;
  collector c{this, 0, room, entries};
  return walk(collect, &c) >= 0;
}

folders::~folders() {
  free(buf);
  free(dirs);
}

}  // namespace icvh

extern "C" int icvh_search_path(int (*fn)(const char *dir, const char *note,
                                          void *ctx),
                                void *ctx) {
  return icvh::walk(fn, ctx);
}
