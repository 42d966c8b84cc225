// The module search path. Modules are code that every program using the
// library runs, so the path holds only folders someone chose: absolute
// ICV_MODULE_PATH entries (read with secure_getenv, so a set-user-ID or
// set-group-ID program ignores them) and the module folder that was
// installed with the library, found from where the library itself was
// loaded. Nothing of the build tree and no relative or current folder.

#include "icvhost_path.h"

#include <dlfcn.h>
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

bool same(entry a, const char *b, size_t bn) {
  return a.n == bn && memcmp(a.p, b, bn) == 0;
}

// True when an absolute entry of env before `end` (or anywhere, for a null
// end) names the folder d.
bool listed_before(const char *env, const char *end, const char *d, size_t dn) {
  for (const char *p = env; p && p != end; p = next_entry(p)) {
    entry e = entry_at(p);
    if (e.n && e.p[0] == '/' && same(e, d, dn)) return true;
  }
  return false;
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
    } else if (listed_before(env, p, e.p, e.n)) {
      continue;
    }
    memcpy(dir, e.p, e.n);
    dir[e.n] = '\0';
    if (fn(dir, note, ctx)) return -1;
    if (!note) ++searched;
  }
  if (installed_folder(dir) && !listed_before(env, nullptr, dir, strlen(dir))) {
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
  size_t env_len = env ? strlen(env) : 0, entries = 2;
  for (size_t i = 0; i < env_len; ++i) entries += env[i] == ':';
  size_t room = env_len + 1 + kPathMax;
  buf = static_cast<char *>(malloc(room));
  dirs = static_cast<const char **>(malloc(entries * sizeof *dirs));
  if (!buf || !dirs) return false;
  collector c{this, 0, room, entries};
  walk(collect, &c);
  return true;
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
