// The wchar_t-eucJP to UTF-8 module next to memory that faults on any
// access (the shared sweep of guard_page_sweep.h), on a stream of every
// kind of unit, then runs of mapped units long enough for the fast path's
// blocks around a notation, so that a block or a tail meets the end.
#include <gtest/gtest.h>

#include "guard_page_sweep.h"

namespace {

TEST(EucToUtf8GuardPages, InputAndOutputEndAtFaultingPages) {
  const uint32_t units[] = {0x41,       0x30001222, 0x10000031, 0x300014A1,
                            0x80,       0x20001821, 0x30001321, 'I',
                            0x30000000, '-'};
  const uint32_t mapped[] = {0x41, 0x30001222, 0x10000031, 0x300010F1,
                             0x20001821};
  vt::sweep_guard_pages(vt::sweep_stream(units, mapped));
  SUCCEED();
}

}  // namespace
