// Allocation failure at open. The test executable interposes malloc, which
// the shared object reaches through its dynamic symbol lookup, and can make
// the next allocation fail.
#include <gtest/gtest.h>

#include "test_util.h"

// Takes the place of malloc for the whole test process and makes one chosen allocation fail, to
// check what the opening calls and the string conversion report without memory. A test raises the
// thread's flag, clears errno and makes the call at once. The replaced malloc fails while the flag
// is up; otherwise it passes the request on to the C library.
extern "C" void *__libc_malloc(size_t size);

namespace {
thread_local bool fail_next_malloc = false;
}

extern "C" void *malloc(size_t size) {
  if (fail_next_malloc) {
    // Lowered before returning, so just one allocation fails and the test framework can allocate
    // again.
    fail_next_malloc = false;
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

namespace {

const void *const kAllOnes = reinterpret_cast<void *>(-1);

TEST(AllocationFailure, EveryOpeningCallGivesAllOnesAndEnomem) {
  fail_next_malloc = true;
  errno = 0;
  EXPECT_EQ(_icv_open(), kAllOnes);
  EXPECT_EQ(errno, ENOMEM);

  fail_next_malloc = true;
  errno = 0;
  EXPECT_EQ(_icv_open_attr(CONV_REPLACE_INVALID, nullptr), kAllOnes);
  EXPECT_EQ(errno, ENOMEM);

  fail_next_malloc = true;
  errno = 0;
  EXPECT_EQ(static_cast<void *>(__icv_open_attr(0)), kAllOnes);
  EXPECT_EQ(errno, ENOMEM);
}

TEST(AllocationFailure, StringConversionFailsAndLeavesBothLengths) {
  vt::Bytes in = vt::le32({0x41, 0x42});
  unsigned char out[16];
  size_t inlen = in.size();
  size_t outlen = sizeof out;
  fail_next_malloc = true;
  errno = 0;
  EXPECT_EQ(_icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                          reinterpret_cast<char *>(out), &outlen, 0),
            vt::kFail);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(inlen, in.size());
  EXPECT_EQ(outlen, sizeof out);
}

TEST(AllocationFailure, NextOpenWorksAgain) {
  void *cd = _icv_open();
  ASSERT_NE(cd, kAllOnes);
  _icv_close(cd);
}

}  // namespace
