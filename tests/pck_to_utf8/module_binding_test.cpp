// All modules of the family in one process, each loaded globally: each
// module's calls (the policy layer to its hooks, the one-shot call to its
// own open and conversion) must reach its own copies, in every load order.
// The modules write the hex notation and the replacement in their own forms
// and read different input, so a call captured by another module shows in
// the output.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vok_iconv.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Module {
  void *(*open_attr)(int, void *);
  size_t (*iconv)(void *, char **, size_t *, char **, size_t *);
  void (*close)(void *);
  size_t (*iconvstr)(char *, size_t *, char *, size_t *, int);
};

bool load(const char *path, Module &m) {
  void *h = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
  if (h == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return false;
  }
  // dlsym on the handle finds the module's own entry points whatever was
  // loaded before it.
  m.open_attr =
      reinterpret_cast<void *(*)(int, void *)>(dlsym(h, "_icv_open_attr"));
  m.iconv = reinterpret_cast<size_t (*)(void *, char **, size_t *, char **,
                                        size_t *)>(dlsym(h, "_icv_iconv"));
  m.close = reinterpret_cast<void (*)(void *)>(dlsym(h, "_icv_close"));
  m.iconvstr =
      reinterpret_cast<size_t (*)(char *, size_t *, char *, size_t *, int)>(
          dlsym(h, "_icv_iconvstr"));
  return m.open_attr && m.iconv && m.close && m.iconvstr;
}

Bytes convert(const Module &m, int behavior, Bytes in) {
  void *cd = m.open_attr(behavior, nullptr);
  Bytes out(256);
  char *ip = reinterpret_cast<char *>(in.data());
  size_t il = in.size();
  char *op = reinterpret_cast<char *>(out.data());
  size_t ol = out.size();
  const size_t r = m.iconv(cd, &ip, &il, &op, &ol);
  m.close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - ol);
  return out;
}

Bytes one_shot(const Module &m, Bytes in) {
  Bytes out(64);
  size_t il = in.size();
  size_t ol = out.size();
  if (m.iconvstr(reinterpret_cast<char *>(in.data()), &il,
                 reinterpret_cast<char *>(out.data()), &ol,
                 0) == static_cast<size_t>(-1)) {
    return {};
  }
  out.resize(out.size() - ol);
  return out;
}

Bytes wide(const std::string &s) {
  Bytes b;
  for (unsigned char c : s) b.insert(b.end(), {c, 0, 0, 0});
  return b;
}

Bytes narrow(const std::string &s) { return Bytes(s.begin(), s.end()); }

struct Expectation {
  int behavior;  // -1: through the one-shot call
  Bytes in, out;
  const char *what;
};

constexpr int kOneShot = -1;

// What each module must give, whatever else is loaded.
std::vector<Expectation> expectations(const char *path) {
  if (std::strstr(path, "UTF-32_TO_wchar_t-PCK")) {
    return {
        // U+1F600 has no PCK code: four "NI" notations as wide characters.
        {CONV_NON_IDENTICAL_REPLACE_HEX,
         {0x00, 0xF6, 0x01, 0x00},
         wide("NI--00NI--F6NI--01NI--00"),
         "non-identical hex"},
        // The illegal unit 0xD800: four "IL" notations as wide characters.
        {CONV_ILLEGAL_REPLACE_HEX,
         {0x00, 0xD8, 0x00, 0x00},
         wide("IL--00IL--D8IL--00IL--00"),
         "illegal hex"},
        {kOneShot, {0xAC, 0x20, 0x00, 0x00}, {0x3F, 0, 0, 0}, "one-shot"},
    };
  }
  if (std::strstr(path, "UTF-32_TO_wchar_t-eucJP")) {
    return {
        // U+1F600 has no eucwchar: four "NI" notations as wide characters.
        {CONV_NON_IDENTICAL_REPLACE_HEX,
         {0x00, 0xF6, 0x01, 0x00},
         wide("NI--00NI--F6NI--01NI--00"),
         "non-identical hex"},
        {CONV_ILLEGAL_REPLACE_HEX,
         {0x00, 0xD8, 0x00, 0x00},
         wide("IL--00IL--D8IL--00IL--00"),
         "illegal hex"},
        // U+FF5E has an eucwchar but no PCK code, so a one-shot call that
        // reached the PCK module's loop would give '?'.
        {kOneShot,
         {0x5E, 0xFF, 0x00, 0x00},
         {0x37, 0x11, 0x00, 0x20},
         "one-shot"},
    };
  }
  if (std::strstr(path, "wchar_t-PCK_TO_UTF-8")) {
    return {
        // pckwchar 0x0500 (Shift_JIS 0x8540) has no Unicode character.
        {CONV_NON_IDENTICAL_REPLACE_HEX,
         {0x00, 0x05, 0x00, 0x00},
         narrow("NI--00NI--05NI--00NI--00"),
         "non-identical hex"},
        // The illegal unit 0x80: four "IL" notations in UTF-8.
        {CONV_ILLEGAL_REPLACE_HEX,
         {0x80, 0x00, 0x00, 0x00},
         narrow("IL--80IL--00IL--00IL--00"),
         "illegal hex"},
        {kOneShot, {0x00, 0x05, 0x00, 0x00}, {0xEF, 0xBF, 0xBD}, "one-shot"},
    };
  }
  return {
      // eucwchar 0x80, the single byte 0x80, has no Unicode character; 0x80
      // is an illegal pckwchar, so the PCK module's loop would fail here.
      {CONV_NON_IDENTICAL_REPLACE_HEX,
       {0x80, 0x00, 0x00, 0x00},
       narrow("NI--80NI--00NI--00NI--00"),
       "non-identical hex"},
      // The illegal unit 0x100, a legal pckwchar.
      {CONV_ILLEGAL_REPLACE_HEX,
       {0x00, 0x01, 0x00, 0x00},
       narrow("IL--00IL--01IL--00IL--00"),
       "illegal hex"},
      // eucwchar 0x30001222 is U+3042.
      {kOneShot, {0x22, 0x12, 0x00, 0x30}, {0xE3, 0x81, 0x82}, "one-shot"},
  };
}

// Runs in a child process, so that each order starts from an empty process;
// returns the number of failed checks.
int check_all(const std::vector<const char *> &order) {
  std::vector<Module> modules(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    if (!load(order[i], modules[i])) return 1;
  }
  int failed = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    for (const Expectation &e : expectations(order[i])) {
      const Bytes got = e.behavior == kOneShot
                            ? one_shot(modules[i], e.in)
                            : convert(modules[i], e.behavior, e.in);
      if (got != e.out) {
        std::fprintf(stderr, "%s, %s: wrong output (%zu bytes)\n", order[i],
                     e.what, got.size());
        ++failed;
      }
    }
  }
  return failed;
}

void run_in_child(const std::vector<const char *> &order) {
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) _exit(check_all(order) == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  std::string names;
  for (const char *p : order) names += std::string(p) + " ";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "load order: " << names;
}

TEST(ModuleBinding, EachModuleCallsItsOwnCopiesInEveryLoadOrder) {
  std::vector<const char *> order = {VOK_FORWARD_MODULE, VOK_REVERSE_MODULE,
                                     VOK_EUC_FORWARD_MODULE,
                                     VOK_EUC_REVERSE_MODULE};
  std::sort(order.begin(), order.end());
  do {
    run_in_child(order);
  } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
