// One module of the locales' byte forms (the one the test links, chosen by
// VOK_LOCALE_WAY) next to memory that faults on any access (the shared
// sweep of guard_page_sweep.h): a stream of every kind of character, unit
// and notation, then runs of ordinary characters long enough for the fast
// path's chunks around a notation, so that a chunk or a tail meets the end.
#include <gtest/gtest.h>

#include "guard_page_sweep.h"
#include "kernel_report.h"
#include "locale_seam.h"
#include "test_util.h"

namespace {

using vt::Bytes;

// Units of every kind, ordinary text, and a notation, in the module's
// input form.
#if VOK_LOCALE_WAY == 0
const Bytes kKinds[] = {{0x41}, {0x82, 0xA0}, {0xB1}, {0x80}, {0x81, 0x7F},
                        {0xFD}, {'I'},        {'L'},  {'-'},  {0x88, 0x9F}};
const Bytes kText[] = {{0x41}, {0x82, 0xA0}, {0xB1}, {0xED, 0x40}};
const Bytes kNotation = {'I', 'L', '-', '-', '4', 'A'};
#elif VOK_LOCALE_WAY == 1
const Bytes kKinds[] = {
    vt::le32({0x41}),   vt::le32({0x0260}), vt::le32({0xB1}), vt::le32({0x80}),
    vt::le32({0x013F}), vt::le32({0x3C79}), vt::le32({'I'}),  vt::le32({'L'}),
    vt::le32({'-'}),    vt::le32({0x2CBD})};
const Bytes kText[] = {vt::le32({0x41}), vt::le32({0x0260}), vt::le32({0xB1}),
                       vt::le32({0x2CBD})};
const Bytes kNotation = vt::wide("IL--4A");
#elif VOK_LOCALE_WAY == 2
const Bytes kKinds[] = {{0x41},
                        {0xA4, 0xA2},
                        {0x8E, 0xB1},
                        {0xA0},
                        {0x8F, 0xA2, 0x41},
                        {0x8F, 0xA2, 0xB7},
                        {'I'},
                        {'L'},
                        {'-'},
                        {0x85}};
const Bytes kText[] = {{0x41}, {0xA4, 0xA2}, {0x8E, 0xB1}, {0x8F, 0xA2, 0xB7}};
const Bytes kNotation = {'I', 'L', '-', '-', '4', 'A'};
#else
const Bytes kKinds[] = {vt::le32({0x41}),       vt::le32({0x30001222}),
                        vt::le32({0x10000031}), vt::le32({0xFF}),
                        vt::le32({0x100}),      vt::le32({0x20001137}),
                        vt::le32({'I'}),        vt::le32({'L'}),
                        vt::le32({'-'}),        vt::le32({0x85})};
const Bytes kText[] = {vt::le32({0x41}), vt::le32({0x30001222}),
                       vt::le32({0x10000031}), vt::le32({0x20001137})};
const Bytes kNotation = vt::wide("IL--4A");
#endif

Bytes stream() {
  Bytes b;
  for (int i = 0; i < 300; ++i) b = vt::cat(b, kKinds[(i * 7) % 10]);
  auto run = [&](int chars, bool ascii) {
    for (int i = 0; i < chars; ++i) b = vt::cat(b, kText[ascii ? 0 : i % 4]);
  };
  run(100, true);
  run(60, false);
  b = vt::cat(b, kNotation);
  run(37, true);
  run(9, false);
  return b;
}

// Every kernel this build and CPU offer, through the module's seam.
TEST(LocaleGuardPages, InputAndOutputEndAtFaultingPages) {
  const Bytes all = stream();
  for (const vok::Path path : vok::kKernelPaths) {
    if (!seam::path_available(path)) continue;
    SCOPED_TRACE(testing::Message() << "kernel " << static_cast<int>(path));
    vt::sweep_guard_pages_with(all, [path](icv_state *cd, char **ip, size_t *il,
                                           char **op, size_t *ol) {
      return seam::convert(cd, ip, il, op, ol, path);
    });
  }
  EXPECT_TRUE(
      vt::kernel_report::record_paths(kKernelSet, seam::path_available));
}

}  // namespace
