// The checks a table of cases makes of one call of a module: the result,
// errno where the case says it matters, the input consumed, the output, the
// irreversible count, and that the cursors and the bytes past the output
// are as they must be.
#ifndef VOK_TESTS_CASE_CHECK_H
#define VOK_TESTS_CASE_CHECK_H

#include <gtest/gtest.h>

#include <cstdint>

#include "test_util.h"

namespace vt {

// `check_err` says whether the case's errno is compared; `count` is the
// descriptor's irreversible_count after the call.
template <class Case>
void expect_case(const Call &r, const Case &c, uint64_t count, bool check_err) {
  EXPECT_EQ(r.result, c.result);
  if (check_err) {
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(r.consumed, c.consumed);
  EXPECT_EQ(hex(r.out), hex(c.out));
  EXPECT_EQ(count, c.count);
  EXPECT_TRUE(r.cursors_agree);
  EXPECT_TRUE(r.tail_untouched);
}

}  // namespace vt

#endif  // VOK_TESTS_CASE_CHECK_H
