// Allocation failure inside libicvhost: the test executable interposes
// malloc, calloc and realloc (which the library and the C library's own
// routines reach through their dynamic symbol lookup) and makes the n-th
// allocation of a call fail, for every n until the call no longer
// allocates. Each call must return its failure value with ENOMEM, or
// EINVAL when the dynamic loader itself could not load the module, and
// never let an exception out.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "icvhost.h"

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t n, size_t size);
extern "C" void *__libc_realloc(void *p, size_t size);

namespace {
// Allocations left before one fails; negative: none fails.
thread_local long until_failure = -1;
thread_local bool failed = false;

bool fail_now() {
  if (until_failure < 0) return false;
  if (until_failure-- > 0) return false;
  failed = true;
  errno = ENOMEM;
  return true;
}
}  // namespace

extern "C" void *malloc(size_t size) {
  return fail_now() ? nullptr : __libc_malloc(size);
}
extern "C" void *calloc(size_t n, size_t size) {
  return fail_now() ? nullptr : __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t size) {
  return fail_now() ? nullptr : __libc_realloc(p, size);
}

namespace {

const icvh_t kBad = reinterpret_cast<icvh_t>(-1);

int count_one(const char *, const char *, const char *, void *) { return 0; }

// Runs `call` with the n-th allocation failing, for n = 0, 1, ... until a
// run makes no allocation fail; `ok` judges each run's result.
template <typename Call, typename Judge>
void sweep(const char *what, Call call, Judge judge) {
  for (long n = 0; n < 10000; ++n) {
    SCOPED_TRACE(::testing::Message() << what << ", allocation " << n);
    failed = false;
    errno = 0;
    until_failure = n;
    auto result = call();
    int err = errno;
    until_failure = -1;
    judge(result, failed, err);
    if (!failed) return;
  }
  ADD_FAILURE() << what << " never stopped allocating";
}

TEST(HostAllocation, FailureGivesErrorValuesNotExceptions) {
  sweep(
      "icvh_open", [] { return icvh_open("wchar_t-PCK", "UTF-32"); },
      [](icvh_t cd, bool failed, int err) {
        if (cd != kBad) {
          icvh_close(cd);
          return;
        }
        EXPECT_TRUE(failed);
        EXPECT_TRUE(err == ENOMEM || err == EINVAL) << err;
      });
  // However many modules the build has, a failed allocation either still
  // lists them all or gives -1 with ENOMEM.
  const int all = icvh_list(count_one, nullptr);
  ASSERT_GE(all, 1);
  sweep(
      "icvh_list", [] { return icvh_list(count_one, nullptr); },
      [all](int n, bool failed, int err) {
        if (!failed) {
          EXPECT_EQ(n, all);
        } else if (n != all) {
          EXPECT_EQ(n, -1);
          EXPECT_EQ(err, ENOMEM);
        }
      });
  sweep(
      "icvh_iconvstr",
      [] {
        char in[4] = {0x41, 0, 0, 0}, out[8];
        size_t il = sizeof in, ol = sizeof out;
        return icvh_iconvstr("wchar_t-PCK", "UTF-32", in, &il, out, &ol, 0);
      },
      [](size_t r, bool failed, int err) {
        if (r == 0) return;
        EXPECT_TRUE(failed);
        EXPECT_EQ(r, static_cast<size_t>(-1));
        EXPECT_TRUE(err == ENOMEM || err == EINVAL) << err;
      });
}

}  // namespace
