// Module loader and iconv(3)-style calls over the _icv_* entry points.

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

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#ifndef ICVH_BUILD_MODULE_DIR
#define ICVH_BUILD_MODULE_DIR ""
#endif
#ifndef ICVH_INSTALL_MODULE_DIR
#define ICVH_INSTALL_MODULE_DIR ""
#endif

namespace {

using open_fn = void *(*)();
using open_attr_fn = void *(*)(int, void *);
using close_fn = void (*)(void *);
using ctl_fn = int (*)(void *, int, void *);
using iconv_fn = size_t (*)(void *, char **, size_t *, char **, size_t *);
using iconvstr_fn = size_t (*)(char *, size_t *, char *, size_t *, int);

struct module {
  void *dl = nullptr;
  open_fn open = nullptr;
  open_attr_fn open_attr = nullptr;
  close_fn close = nullptr;
  ctl_fn ctl = nullptr;
  iconv_fn iconv = nullptr;
  iconvstr_fn iconvstr = nullptr;
  std::string path;
};

// The message of the last failure, per thread.
thread_local char last_error[512];

void set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void set_error(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(last_error, sizeof last_error, fmt, ap);
  va_end(ap);
}

bool name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
         c == ':' || c == '+';
}

bool is_file(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The module folders in search order, duplicates removed.
std::vector<std::string> search_path() {
  std::vector<std::string> dirs;
  auto add = [&dirs](std::string d) {
    if (d.empty()) return;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    for (const auto &x : dirs)
      if (x == d) return;
    dirs.push_back(std::move(d));
  };
  if (const char *env = getenv("ICV_MODULE_PATH")) {
    std::string s(env);
    size_t start = 0;
    for (;;) {
      size_t colon = s.find(':', start);
      add(s.substr(start, colon == std::string::npos ? std::string::npos
                                                     : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  add(ICVH_BUILD_MODULE_DIR);
  add(ICVH_INSTALL_MODULE_DIR);
  return dirs;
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

// Finds the module file for a checked file name: exact name in each
// folder first, then a case-insensitive match in each folder.
std::string find_module(const std::string &file) {
  const auto dirs = search_path();
  for (const auto &d : dirs) {
    std::string p = d + "/" + file;
    if (is_file(p)) return p;
  }
  for (const auto &d : dirs) {
    DIR *dir = opendir(d.c_str());
    if (!dir) continue;
    std::string found;
    while (struct dirent *e = readdir(dir)) {
      if (ieq(e->d_name, file.c_str())) {
        std::string p = d + "/" + e->d_name;
        if (is_file(p)) {
          found = p;
          break;
        }
      }
    }
    closedir(dir);
    if (!found.empty()) return found;
  }
  return {};
}

// Loads the module for a conversion; false with errno EINVAL and a
// message when the names are refused, no module exists or it is unusable.
bool load(const char *tocode, const char *fromcode, module &m) {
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
  const std::string file =
      std::string(fromcode) + "_TO_" + std::string(tocode) + ".so";
  m.path = find_module(file);
  if (m.path.empty()) {
    set_error("conversion from %s to %s is not supported (no module %s)",
              fromcode, tocode, file.c_str());
    errno = EINVAL;
    return false;
  }
  m.dl = dlopen(m.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m.dl) {
    const char *why = dlerror();
    set_error("cannot load module %s: %s", m.path.c_str(),
              why ? why : "unknown error");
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
      set_error("module %s lacks the entry point %s", m.path.c_str(), e.name);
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
  void *cd = nullptr;
  unsigned long long total = 0;  // module's running irreversible count
};

namespace {

icvh_t open_common(const char *tocode, const char *fromcode, bool attr,
                   int behavior) {
  last_error[0] = '\0';
  icvh_conv *h = new (std::nothrow) icvh_conv;
  if (!h) {
    set_error("out of memory");
    errno = ENOMEM;
    return reinterpret_cast<icvh_t>(bad_cd);
  }
  if (!load(tocode, fromcode, h->m)) {
    delete h;
    return reinterpret_cast<icvh_t>(bad_cd);
  }
  h->cd = attr ? h->m.open_attr(behavior, nullptr) : h->m.open();
  if (h->cd == bad_cd || h->cd == nullptr) {
    int e = h->cd == nullptr ? ENOMEM : errno;
    set_error("module %s cannot open a descriptor: %s", h->m.path.c_str(),
              strerror(e));
    dlclose(h->m.dl);
    delete h;
    errno = e;
    return reinterpret_cast<icvh_t>(bad_cd);
  }
  return h;
}

}  // namespace

extern "C" {

int icvh_valid_name(const char *name) {
  if (!name) return 0;
  size_t n = strlen(name);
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
  if (!h || h == reinterpret_cast<icvh_t>(bad_cd)) {
    set_error("invalid conversion handle");
    errno = EBADF;
    return static_cast<size_t>(-1);
  }
  size_t r = h->m.iconv(h->cd, inbuf, inbytesleft, outbuf, outbytesleft);
  if (r == static_cast<size_t>(-1)) {
    int e = errno;
    set_error("%s", strerror(e));
    errno = e;
    return r;
  }
  // The end-of-input call returns 0, not the running total.
  if (!inbuf || !*inbuf) return 0;
  unsigned long long now = r;
  size_t this_call = now >= h->total ? static_cast<size_t>(now - h->total) : 0;
  h->total = now;
  return this_call;
}

unsigned long long icvh_irreversible(icvh_t h) {
  return (h && h != reinterpret_cast<icvh_t>(bad_cd)) ? h->total : 0;
}

int icvh_iconvctl(icvh_t h, int request, void *arg) {
  if (!h || h == reinterpret_cast<icvh_t>(bad_cd)) {
    set_error("invalid conversion handle");
    errno = EBADF;
    return -1;
  }
  int r = h->m.ctl(h->cd, request, arg);
  // Request 1 returns the behaviour word itself, which may be all ones.
  if (r == -1 && request != 1) {
    int e = errno;
    set_error("control request %d: %s", request, strerror(e));
    errno = e;
  }
  return r;
}

size_t icvh_iconvstr(const char *tocode, const char *fromcode, char *inarray,
                     size_t *inlen, char *outarray, size_t *outlen, int flags) {
  last_error[0] = '\0';
  module m;
  if (!load(tocode, fromcode, m)) return static_cast<size_t>(-1);
  size_t r = m.iconvstr(inarray, inlen, outarray, outlen, flags);
  int e = errno;
  if (r == static_cast<size_t>(-1)) set_error("%s", strerror(e));
  dlclose(m.dl);
  errno = e;
  return r;
}

int icvh_close(icvh_t h) {
  if (!h || h == reinterpret_cast<icvh_t>(bad_cd)) {
    set_error("invalid conversion handle");
    errno = EBADF;
    return -1;
  }
  h->m.close(h->cd);
  dlclose(h->m.dl);
  delete h;
  return 0;
}

const char *icvh_module_path(icvh_t h) {
  return (h && h != reinterpret_cast<icvh_t>(bad_cd)) ? h->m.path.c_str() : "";
}

const char *icvh_last_error(void) { return last_error; }

int icvh_list(int (*fn)(const char *, const char *, const char *, void *),
              void *ctx) {
  std::vector<std::string> seen;
  int count = 0;
  for (const auto &d : search_path()) {
    DIR *dir = opendir(d.c_str());
    if (!dir) continue;
    std::vector<std::string> names;
    while (struct dirent *e = readdir(dir)) names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto &n : names) {
      if (n.size() < 3 || n.compare(n.size() - 3, 3, ".so") != 0) continue;
      std::string stem = n.substr(0, n.size() - 3);
      size_t sep = stem.find("_TO_");
      if (sep == std::string::npos) continue;
      std::string from = stem.substr(0, sep), to = stem.substr(sep + 4);
      if (!icvh_valid_name(from.c_str()) || !icvh_valid_name(to.c_str()))
        continue;
      if (!is_file(d + "/" + n)) continue;
      bool dup = false;
      for (const auto &s : seen)
        if (ieq(s.c_str(), stem.c_str())) dup = true;
      if (dup) continue;
      seen.push_back(stem);
      ++count;
      if (fn && fn(from.c_str(), to.c_str(), (d + "/" + n).c_str(), ctx)) {
        return -1;
      }
    }
  }
  return count;
}

}  // extern "C"
