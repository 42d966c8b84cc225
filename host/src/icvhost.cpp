// Module loader and iconv(3)-style calls over the _icv_* entry points.
//
// Written without the C++ library's containers and built without
// exceptions: every allocation is a checked malloc, so nothing can throw
// through the C API, and the library needs only the C library.

#include "icvhost.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "icvhost_path.h"
#include "names.h"
#include "vok_iconv.h"

namespace {

using open_fn = void *(*)();
using open_attr_fn = void *(*)(int, void *);
using close_fn = void (*)(void *);
using ctl_fn = int (*)(void *, int, void *);
using iconv_fn = size_t (*)(void *, char **, size_t *, char **, size_t *);
using iconvstr_fn = size_t (*)(char *, size_t *, char *, size_t *, int);

struct module {
  void *dl;
  open_fn open;
  open_attr_fn open_attr;
  close_fn close;
  ctl_fn ctl;
  iconv_fn iconv;
  iconvstr_fn iconvstr;
  char path[icvh::kPathMax];
};

// The message of the last failure, per thread.
thread_local char last_error[1024];

void set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void set_error(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(last_error, sizeof last_error, fmt, ap);
  va_end(ap);
}

void out_of_memory() {
  set_error("out of memory");
  errno = ENOMEM;
}

bool name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
         c == ':' || c == '+';
}

bool is_file(const char *p) {
  struct stat st;
  return stat(p, &st) == 0 && S_ISREG(st.st_mode);
}

bool ieq(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == *b;
}

// dir + "/" + name into out; false when it does not fit.
bool join(char *out, const char *dir, const char *name) {
  int n = snprintf(out, icvh::kPathMax, "%s/%s", dir, name);
  return n > 0 && n < icvh::kPathMax;
}

// Finds the module file for a checked file name: exact name in each
// folder first, then a case-insensitive match in each folder. 1 found,
// 0 not found, -1 out of memory.
int find_module(const char *file, char *out) {
  icvh::folders sp;
  if (!sp.open()) return -1;
  int found = 0;
  for (size_t i = 0; i < sp.count && !found; ++i)
    found = join(out, sp.dirs[i], file) && is_file(out);
  for (size_t i = 0; i < sp.count && !found; ++i) {
    DIR *dir = opendir(sp.dirs[i]);
    if (!dir) continue;
    while (struct dirent *e = readdir(dir)) {
      if (ieq(e->d_name, file) && join(out, sp.dirs[i], e->d_name) &&
          is_file(out)) {
        found = 1;
        break;
      }
    }
    closedir(dir);
  }
  if (!found) out[0] = '\0';
  return found;
}

void append_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void append_error(const char *fmt, ...) {
  size_t len = strlen(last_error);
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(last_error + len, sizeof last_error - len, fmt, ap);
  va_end(ap);
}

// Adds a search path entry that was not used to the message, so that a
// failed lookup says why a folder the caller named was not searched.
int append_note(const char *dir, const char *note, void *) {
  if (note) append_error("; ICV_MODULE_PATH \"%.100s\" %s", dir, note);
  return 0;
}

// Adds a folder that was searched to the message, and whether it exists.
int append_searched(const char *dir, const char *note, void *ctx) {
  if (note) return 0;
  int *n = static_cast<int *>(ctx);
  struct stat st;
  bool there = stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
  append_error("%s%.200s%s", (*n)++ ? ", " : " in ", dir,
               there ? "" : " (no such folder)");
  return 0;
}

// Loads the module for a conversion; false with errno and a message when
// the names are refused, no module exists or it is unusable (EINVAL), or
// memory runs out (ENOMEM).
bool load(const char *tocode, const char *fromcode, module &m) {
  memset(&m, 0, sizeof m);
  if (!fromcode || !icvh_valid_name(fromcode)) {
    set_error("refused encoding name \"%.64s\"", fromcode ? fromcode : "");
    errno = EINVAL;
    return false;
  }
  if (!tocode || !icvh_valid_name(tocode)) {
    set_error("refused encoding name \"%.64s\"", tocode ? tocode : "");
    errno = EINVAL;
    return false;
  }
  // Every spelling in the name table opens the module of its canonical name;
  // an output of little-endian UTF-32 is the family's UTF-32.
  fromcode = icvnames::canonical(fromcode);
  tocode = icvnames::output_canonical(tocode);
  char file[2 * ICVH_NAME_MAX + 8];
  snprintf(file, sizeof file, "%s_TO_%s.so", fromcode, tocode);
  int found = find_module(file, m.path);
  if (found < 0) {
    out_of_memory();
    return false;
  }
  if (!found) {
    set_error("conversion from %s to %s is not supported (no module %s",
              fromcode, tocode, file);
    int searched = 0;
    icvh::walk(append_searched, &searched);
    append_error("%s)", searched ? "" : ", no folder to search");
    icvh::walk(append_note, nullptr);
    append_error("; ICV_MODULE_PATH=DIR[:DIR...] names other module folders");
    errno = EINVAL;
    return false;
  }
  m.dl = dlopen(m.path, RTLD_NOW | RTLD_LOCAL);
  if (!m.dl) {
    const char *why = dlerror();
    set_error("cannot load module %s: %s", m.path, why ? why : "unknown error");
    errno = EINVAL;
    return false;
  }
  struct entry {
    const char *name;
    void **slot;
  };
  const entry entries[] = {
      {"_icv_open", reinterpret_cast<void **>(&m.open)},
      {"_icv_open_attr", reinterpret_cast<void **>(&m.open_attr)},
      {"_icv_close", reinterpret_cast<void **>(&m.close)},
      {"_icv_iconvctl", reinterpret_cast<void **>(&m.ctl)},
      {"_icv_iconv", reinterpret_cast<void **>(&m.iconv)},
      {"_icv_iconvstr", reinterpret_cast<void **>(&m.iconvstr)},
  };
  for (const auto &e : entries) {
    dlerror();
    *e.slot = dlsym(m.dl, e.name);
    if (!*e.slot) {
      set_error("module %s lacks the entry point %s", m.path, e.name);
      dlclose(m.dl);
      m.dl = nullptr;
      errno = EINVAL;
      return false;
    }
  }
  return true;
}

void *const bad_cd = reinterpret_cast<void *>(~static_cast<uintptr_t>(0));

}  // namespace

struct icvh_conv {
  module m;
  void *cd;
  unsigned long long total;   // running irreversible count, each counted once
  unsigned long long excess;  // counts of attempts that stopped for room
};

namespace {

icvh_t open_common(const char *tocode, const char *fromcode, bool attr,
                   int behavior) {
  last_error[0] = '\0';
  auto *h = static_cast<icvh_conv *>(calloc(1, sizeof(icvh_conv)));
  if (!h) {
    out_of_memory();
    return reinterpret_cast<icvh_t>(bad_cd);
  }
  if (!load(tocode, fromcode, h->m)) {
    int e = errno;
    free(h);
    errno = e;
    return reinterpret_cast<icvh_t>(bad_cd);
  }
  h->cd = attr ? h->m.open_attr(behavior, nullptr) : h->m.open();
  if (h->cd == bad_cd || h->cd == nullptr) {
    int e = h->cd == nullptr ? ENOMEM : errno;
    set_error("module %s cannot open a descriptor: %s", h->m.path, strerror(e));
    dlclose(h->m.dl);
    free(h);
    errno = e;
    return reinterpret_cast<icvh_t>(bad_cd);
  }
  return h;
}

bool bad_handle(icvh_t h) {
  if (h && h != reinterpret_cast<icvh_t>(bad_cd)) return false;
  set_error("invalid conversion handle");
  errno = EBADF;
  return true;
}

// Byte order of file names in one folder, independent of the locale.
int by_name(const struct dirent **a, const struct dirent **b) {
  return strcmp((*a)->d_name, (*b)->d_name);
}

// The stems (<FROM>_TO_<TO>) already reported by icvh_list.
struct stem_set {
  char **items = nullptr;
  size_t count = 0, room = 0;

  bool has(const char *s) const {
    for (size_t i = 0; i < count; ++i)
      if (ieq(items[i], s)) return true;
    return false;
  }
  bool add(const char *s) {
    if (count == room) {
      size_t n = room ? 2 * room : 16;
      auto *p = static_cast<char **>(realloc(items, n * sizeof *items));
      if (!p) return false;
      items = p;
      room = n;
    }
    char *copy = strdup(s);
    if (!copy) return false;
    items[count++] = copy;
    return true;
  }
  ~stem_set() {
    for (size_t i = 0; i < count; ++i) free(items[i]);
    free(items);
  }
};

// Reports the usable module files of one folder, in byte order of their
// names. The number reported, -1 when fn stopped, -2 out of memory.
int list_folder(const char *d, stem_set &seen,
                int (*fn)(const char *, const char *, const char *, void *),
                void *ctx) {
  struct dirent **names = nullptr;
  int n = scandir(d, &names, nullptr, by_name);
  if (n < 0) return errno == ENOMEM ? -2 : 0;
  int count = 0;
  for (int i = 0; i < n && count >= 0; ++i) {
    const char *name = names[i]->d_name;
    size_t len = strlen(name);
    char stem[2 * ICVH_NAME_MAX + 8], from[ICVH_NAME_MAX + 1];
    char path[icvh::kPathMax];
    if (len < 3 || len - 3 >= sizeof stem || strcmp(name + len - 3, ".so"))
      continue;
    memcpy(stem, name, len - 3);
    stem[len - 3] = '\0';
    const char *sep = strstr(stem, "_TO_");
    if (!sep || static_cast<size_t>(sep - stem) > ICVH_NAME_MAX) continue;
    memcpy(from, stem, static_cast<size_t>(sep - stem));
    from[sep - stem] = '\0';
    const char *to = sep + 4;
    if (!icvh_valid_name(from) || !icvh_valid_name(to) ||
        !join(path, d, name) || !is_file(path) || seen.has(stem))
      continue;
    if (!seen.add(stem)) {
      count = -2;
      break;
    }
    ++count;
    if (fn && fn(from, to, path, ctx)) count = -1;
  }
  for (int i = 0; i < n; ++i) free(names[i]);
  free(names);
  return count;
}

// The module's running count, from a call with no input (-1 when the
// module gives none).
size_t running_count(icvh_conv *h, char *at) {
  char *ip = at, *op = at;
  size_t il = 0, ol = 0;
  return h->m.iconv(h->cd, &ip, &il, &op, &ol);
}

// A module may count a character before it writes it (a replacement or a
// notation) and then stop with E2BIG because it does not fit; the call that
// retries the character counts it again. The attempt is repeated on copies
// of the cursors, with the same room: the repeat stops at the same
// character, and what it adds to the count is what one attempt counted,
// so both attempts are taken off the totals reported. A module that does
// not stop at the same place again has gone on converting: its second
// call is the result.
size_t discount_full(icvh_conv *h, char **inbuf, size_t *inbytesleft,
                     char **outbuf, size_t *outbytesleft) {
  size_t before = running_count(h, *inbuf);
  char *ip = *inbuf, *op = *outbuf;
  size_t il = *inbytesleft, ol = *outbytesleft;
  size_t r = h->m.iconv(h->cd, &ip, &il, &op, &ol);
  int e = errno;
  if (r == static_cast<size_t>(-1) && e == E2BIG && ip == *inbuf &&
      il == *inbytesleft && op == *outbuf && ol == *outbytesleft) {
    size_t after = running_count(h, *inbuf);
    if (before != static_cast<size_t>(-1) && after != static_cast<size_t>(-1) &&
        after > before)
      h->excess += 2 * static_cast<unsigned long long>(after - before);
  } else {
    *inbuf = ip;
    *inbytesleft = il;
    *outbuf = op;
    *outbytesleft = ol;
  }
  errno = e;
  return r;
}

}  // namespace

extern "C" {

int icvh_valid_name(const char *name) {
  if (!name) return 0;
  size_t n = strnlen(name, ICVH_NAME_MAX + 1);
  if (n == 0 || n > ICVH_NAME_MAX || name[0] == '.') return 0;
  if (strstr(name, "..")) return 0;
  for (size_t i = 0; i < n; ++i)
    if (!name_char(name[i])) return 0;
  return 1;
}

icvh_t icvh_open(const char *tocode, const char *fromcode) {
  return open_common(tocode, fromcode, false, 0);
}

icvh_t icvh_open_attr(const char *tocode, const char *fromcode, int behavior) {
  return open_common(tocode, fromcode, true, behavior);
}

size_t icvh_iconv(icvh_t h, char **inbuf, size_t *inbytesleft, char **outbuf,
                  size_t *outbytesleft) {
  if (bad_handle(h)) return static_cast<size_t>(-1);
  size_t r = h->m.iconv(h->cd, inbuf, inbytesleft, outbuf, outbytesleft);
  if (r == static_cast<size_t>(-1) && errno == E2BIG && inbuf && *inbuf)
    r = discount_full(h, inbuf, inbytesleft, outbuf, outbytesleft);
  if (r == static_cast<size_t>(-1)) {
    int e = errno;
    set_error("%s", strerror(e));
    errno = e;
    return r;
  }
  // The end-of-input call returns 0, not the running total.
  if (!inbuf || !*inbuf) return 0;
  unsigned long long now = r >= h->excess ? r - h->excess : 0;
  size_t this_call = now >= h->total ? static_cast<size_t>(now - h->total) : 0;
  h->total = now;
  return this_call;
}

unsigned long long icvh_irreversible(icvh_t h) {
  return (h && h != reinterpret_cast<icvh_t>(bad_cd)) ? h->total : 0;
}

int icvh_iconvctl(icvh_t h, int request, void *arg) {
  if (bad_handle(h)) return -1;
  // Every known request takes a pointer to a 32-bit integer; anything else
  // is refused here, so no module sees a request it may not check.
  if (request < ICV_CTL_GET_BEHAVIOR || request > ICV_CTL_GET_INDICATOR ||
      !arg) {
    if (arg)
      set_error("unknown control request %d", request);
    else
      set_error("control request %d without an argument", request);
    errno = EINVAL;
    return -1;
  }
  int r = h->m.ctl(h->cd, request, arg);
  // Request 1 returns the behaviour word itself, which may be all ones.
  if (r == -1 && request != ICV_CTL_GET_BEHAVIOR) {
    int e = errno;
    set_error("control request %d: %s", request, strerror(e));
    errno = e;
  }
  return r;
}

size_t icvh_iconvstr(const char *tocode, const char *fromcode, char *inarray,
                     size_t *inlen, char *outarray, size_t *outlen, int flags) {
  last_error[0] = '\0';
  auto *m = static_cast<module *>(malloc(sizeof(module)));
  if (!m) {
    out_of_memory();
    return static_cast<size_t>(-1);
  }
  if (!load(tocode, fromcode, *m)) {
    int e = errno;
    free(m);
    errno = e;
    return static_cast<size_t>(-1);
  }
  size_t r = m->iconvstr(inarray, inlen, outarray, outlen, flags);
  int e = errno;
  if (r == static_cast<size_t>(-1)) set_error("%s", strerror(e));
  dlclose(m->dl);
  free(m);
  errno = e;
  return r;
}

int icvh_close(icvh_t h) {
  if (bad_handle(h)) return -1;
  h->m.close(h->cd);
  dlclose(h->m.dl);
  free(h);
  return 0;
}

const char *icvh_module_path(icvh_t h) {
  return (h && h != reinterpret_cast<icvh_t>(bad_cd)) ? h->m.path : "";
}

const char *icvh_last_error(void) { return last_error; }

int icvh_list(int (*fn)(const char *, const char *, const char *, void *),
              void *ctx) {
  icvh::folders sp;
  if (!sp.open()) {
    out_of_memory();
    return -1;
  }
  stem_set seen;
  int count = 0;
  for (size_t i = 0; i < sp.count; ++i) {
    int n = list_folder(sp.dirs[i], seen, fn, ctx);
    if (n < 0) {
      count = -1;
      if (n == -2) out_of_memory();
      break;
    }
    count += n;
  }
  return count;
}

}  // extern "C"
