// The wchar_t-eucJP to UTF-8 module next to memory that faults on any
// access (the shared sweep of guard_page_sweep.h), on a stream of every
// kind of unit, then runs of mapped units long enough for the fast path's
// blocks around a notation, so that a block or a tail meets the end.
#include <gtest/gtest.h>

#include "guard_page_sweep.h"
#include "test_util.h"

namespace {

using vt::Bytes;

Bytes stream() {
  Bytes b;
  for (int i = 0; i < 300; ++i) {
    const uint32_t units[] = {0x41,       0x30001222, 0x10000031, 0x300014A1,
                              0x80,       0x20001821, 0x30001321, 'I',
                              0x30000000, '-'};
    const Bytes u = vt::le32({units[(i * 7) % 10]});
    b.insert(b.end(), u.begin(), u.end());
  }
  const uint32_t mapped[] = {0x41, 0x30001222, 0x10000031, 0x300010F1,
                             0x20001821};
  auto run = [&](int units) {
    for (int i = 0; i < units; ++i) {
      const Bytes u = vt::le32({mapped[i % 5]});
      b.insert(b.end(), u.begin(), u.end());
    }
  };
  run(100);
  const Bytes n = vt::wide("IL--4A");
  b.insert(b.end(), n.begin(), n.end());
  run(37);
  return b;
}

TEST(EucToUtf8GuardPages, InputAndOutputEndAtFaultingPages) {
  vt::sweep_guard_pages(stream());
  SUCCEED();
}

}  // namespace
