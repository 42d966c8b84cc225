// Two modules of the family in one process, both loaded globally: each
// module's calls (the policy layer to its hooks, the one-shot call to its
// own open and conversion) must reach its own copies, in either load order.
// Each module writes the hex notation in its own form, so a call captured by
// the other module shows in the output.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs in a child process, so that each order starts from an empty process;
// returns the number of failed checks.
int check_both(const char *first, const char *second) {
  Module a{}, b{};
  if (!load(first, a) || !load(second, b)) return 1;
  const Module &forward = std::strstr(first, "UTF-32_TO") ? a : b;
  const Module &reverse = &forward == &a ? b : a;
  int failed = 0;
  auto expect = [&](const Bytes &got, const Bytes &want, const char *what) {
    if (got != want) {
      std::fprintf(stderr, "%s: wrong output (%zu bytes)\n", what, got.size());
      ++failed;
    }
  };
  // U+1F600 has no PCK code: four "NI" notations as wide characters.
  expect(convert(forward, CONV_NON_IDENTICAL_REPLACE_HEX,
                 {0x00, 0xF6, 0x01, 0x00}),
         wide("NI--00NI--F6NI--01NI--00"), "forward, non-identical hex");
  // The illegal unit 0xD800: four "IL" notations as wide characters.
  expect(convert(forward, CONV_ILLEGAL_REPLACE_HEX, {0x00, 0xD8, 0x00, 0x00}),
         wide("IL--00IL--D8IL--00IL--00"), "forward, illegal hex");
  // pckwchar 0x0500 (Shift_JIS 0x8540) has no Unicode character: UTF-8.
  expect(convert(reverse, CONV_NON_IDENTICAL_REPLACE_HEX,
                 {0x00, 0x05, 0x00, 0x00}),
         narrow("NI--00NI--05NI--00NI--00"), "reverse, non-identical hex");
  // The illegal unit 0x80: four "IL" notations in UTF-8.
  expect(convert(reverse, CONV_ILLEGAL_REPLACE_HEX, {0x80, 0x00, 0x00, 0x00}),
         narrow("IL--80IL--00IL--00IL--00"), "reverse, illegal hex");
  // The one-shot call opens and converts with its own module.
  expect(one_shot(forward, {0xAC, 0x20, 0x00, 0x00}), {0x3F, 0, 0, 0},
         "forward, one-shot");
  expect(one_shot(reverse, {0x00, 0x05, 0x00, 0x00}), {0xEF, 0xBF, 0xBD},
         "reverse, one-shot");
  return failed;
}

void run_in_child(const char *first, const char *second) {
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) _exit(check_both(first, second) == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << first << " then " << second;
}

TEST(ModuleBinding, EachModuleCallsItsOwnCopiesInEitherLoadOrder) {
  run_in_child(VOK_FORWARD_MODULE, VOK_REVERSE_MODULE);
  run_in_child(VOK_REVERSE_MODULE, VOK_FORWARD_MODULE);
}

}  // namespace
