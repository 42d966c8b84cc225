// The wchar_t-PCK to UTF-32 module next to memory that faults on any
// access (the shared sweep of guard_page_sweep.h), on a stream of every
// kind of unit, then runs of mapped units long enough for the fast path's
// blocks around a notation, so that a block or a tail meets the end.
#include <gtest/gtest.h>

#include "guard_page_sweep.h"

namespace {

TEST(PckToUtf32GuardPages, InputAndOutputEndAtFaultingPages) {
  const uint32_t units[] = {0x41,   0x0260, 0xB1, 0x0500, 0x80,
                            0x39D2, 0x2CBD, 'I',  'L',    '-'};
  const uint32_t mapped[] = {0x41, 0x0260, 0xB1, 0x39D2, 0x2CBD};
  vt::sweep_guard_pages(vt::sweep_stream(units, mapped));
  SUCCEED();
}

}  // namespace
