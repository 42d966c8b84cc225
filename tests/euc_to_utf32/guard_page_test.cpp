// The wchar_t-eucJP to UTF-32 module next to memory that faults on any
// access (the shared sweep of guard_page_sweep.h), on a stream of every
// kind of unit, then runs of mapped units long enough for the fast path's
// blocks around a notation, so that a block or a tail meets the end.
#include <gtest/gtest.h>

#include "guard_page_sweep.h"

namespace {

TEST(EucToUtf32GuardPages, InputAndOutputEndAtFaultingPages) {
  const uint32_t units[] = {0x41,  0x30001222, 0x10000031, 0x300014A1,
                            0x100, 0x20001171, 0x80,       'I',
                            'L',   '-'};
  const uint32_t mapped[] = {0x41, 0x30001222, 0x10000031, 0x20001171,
                             0x300010C2};
  vt::sweep_guard_pages(vt::sweep_stream(units, mapped));
  SUCCEED();
}

}  // namespace
