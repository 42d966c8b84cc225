// The modules of the locales' byte forms (and the Unicode ones they are
// compared with) loaded side by side: they export the same names, so each
// is opened on its own (RTLD_LOCAL) from the path the build compiles in and
// called through its exported entry points, as a host does.
#ifndef VOK_TEST_LOCALE_MODULE_H
#define VOK_TEST_LOCALE_MODULE_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_loop.h"
#include "test_util.h"

namespace vt {

class LocaleModule {
 public:
  explicit LocaleModule(const char *path)
      : so_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (so_ == nullptr) {
      ADD_FAILURE() << dlerror();
      return;
    }
    open_attr_ =
        reinterpret_cast<void *(*)(int, void *)>(dlsym(so_, "_icv_open_attr"));
    iconv = reinterpret_cast<IconvFn>(dlsym(so_, "_icv_iconv"));
    close_ = reinterpret_cast<void (*)(void *)>(dlsym(so_, "_icv_close"));
    iconvstr =
        reinterpret_cast<size_t (*)(char *, size_t *, char *, size_t *, int)>(
            dlsym(so_, "_icv_iconvstr"));
    EXPECT_TRUE(open_attr_ && iconv && close_ && iconvstr) << path;
  }
  ~LocaleModule() {
    if (so_ != nullptr) dlclose(so_);
  }
  LocaleModule(const LocaleModule &) = delete;
  LocaleModule &operator=(const LocaleModule &) = delete;

  // A descriptor of this module, closed on scope exit.
  class Cd {
   public:
    Cd(const LocaleModule &m, int behavior)
        : m_(m),
          cd_(static_cast<icv_state *>(m.open_attr_(behavior, nullptr))) {}
    ~Cd() { m_.close_(cd_); }
    Cd(const Cd &) = delete;
    Cd &operator=(const Cd &) = delete;
    icv_state *get() const { return cd_; }
    icv_state *operator->() const { return cd_; }

   private:
    const LocaleModule &m_;
    icv_state *cd_;
  };

  // One _icv_iconv call on an output buffer of exactly `room` bytes.
  Call call(icv_state *cd, const Bytes &input, size_t room) const {
    return iconv_call(cd, input, room, 0xEE, iconv);
  }

  // The whole input in one call with ample room; fails the test on error.
  Bytes convert_all(const Bytes &input, int behavior = 0) const {
    Cd cd(*this, behavior);
    const Call c = call(cd.get(), input, input.size() * 24 + 16);
    EXPECT_NE(c.result, kFail) << "errno " << c.err;
    EXPECT_EQ(c.consumed, input.size());
    return c.out;
  }

  IconvFn iconv = nullptr;
  size_t (*iconvstr)(char *, size_t *, char *, size_t *, int) = nullptr;

 private:
  void *so_;
  void *(*open_attr_)(int, void *) = nullptr;
  void (*close_)(void *) = nullptr;
};

}  // namespace vt

#endif  // VOK_TEST_LOCALE_MODULE_H
