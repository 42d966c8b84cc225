// The differential check of a module's kernels against its
// character-by-character path (for a wide-character input module, random
// streams of every kind of unit, every behaviour bit, string mode, random
// rooms and input cuts). Every observable must agree: result, errno after
// a failure, the four cursors, the whole output buffer and the count. Every
// kernel the module offers on this build and CPU runs, and is reported as
// run for the module's set (kernel_report.h).
#ifndef VOK_TEST_FAST_PATH_DIFF_H
#define VOK_TEST_FAST_PATH_DIFF_H

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <vector>

#include "common/path.h"
#include "kernel_report.h"
#include "test_util.h"

namespace vt {

// The conversion behind a module's _icv_iconv, with the path as an argument
// (its seam); fast takes the best path, else the unit-by-unit one.
using Conversion = vok::Convert *;

// What the streams are made of: units of every kind (mapped, without
// mapping, illegal, notation letters, NUL), the mapped units of one, two
// and three UTF-8 bytes that make long runs, and any value near the
// module's range.
struct UnitMix {
  std::vector<uint32_t> units;
  std::vector<uint32_t> mapped;
  uint32_t (*near)(std::mt19937 &rng);
};

struct Outcome {
  size_t result;
  int err;
  size_t inleft, outleft, consumed, written;
  Bytes out;
  uint64_t count;
};

inline Outcome run_conversion(Conversion convert, const Bytes &input,
                              size_t cut, size_t room, int behavior,
                              bool string_mode, vok::Path path) {
  Descriptor cd(behavior);
  cd->string_mode = string_mode ? 1 : 0;
  Bytes in(input.begin(), input.begin() + static_cast<long>(cut));
  Bytes out(room + 8, 0xEE);
  char *ip = reinterpret_cast<char *>(in.data());
  size_t il = in.size();
  char *op = reinterpret_cast<char *>(out.data());
  size_t ol = room;
  errno = 0;
  Outcome o{};
  o.result = convert(cd.get(), &ip, &il, &op, &ol, path);
  o.err = o.result == kFail ? errno : 0;
  o.inleft = il;
  o.outleft = ol;
  o.consumed = static_cast<size_t>(ip - reinterpret_cast<char *>(in.data()));
  o.written = static_cast<size_t>(op - reinterpret_cast<char *>(out.data()));
  o.out = out;
  o.count = cd->irreversible_count;
  return o;
}

// One input through the character-by-character path and every kernel path
// `available` offers: every observable must agree.
inline void expect_paths_agree(Conversion convert,
                               vok::PathAvailable *available,
                               const Bytes &input, size_t cut, size_t room,
                               int behavior, bool string_mode) {
  const Outcome b = run_conversion(convert, input, cut, room, behavior,
                                   string_mode, vok::Path::kCharacters);
  for (const vok::Path path : vok::kKernelPaths) {
    if (!available(path)) continue;
    const Outcome a =
        run_conversion(convert, input, cut, room, behavior, string_mode, path);
    SCOPED_TRACE(::testing::Message()
                 << "kernel " << static_cast<int>(path) << " behavior "
                 << behavior << " room " << room << " input " << hex(input));
    ASSERT_EQ(a.result, b.result);
    ASSERT_EQ(a.err, b.err);
    ASSERT_EQ(a.inleft, b.inleft);
    ASSERT_EQ(a.outleft, b.outleft);
    ASSERT_EQ(a.consumed, b.consumed);
    ASSERT_EQ(a.written, b.written);
    ASSERT_EQ(a.out, b.out);
    ASSERT_EQ(a.count, b.count);
  }
}

inline void expect_fast_path_agrees(
    Conversion convert, const UnitMix &mix, const char *kernel_set,
    uint32_t seed, int iterations = 4000,
    vok::PathAvailable *available = vok::portable_path_available) {
  ASSERT_TRUE(kernel_report::record_paths(kernel_set, available))
      << kernel_set << " is not registered in kernel_report.h";
  std::mt19937 rng(seed);
  for (int iter = 0; iter < iterations; ++iter) {
    Bytes input;
    const size_t n = rng() % 80;
    // Half the streams are long runs of mapped units with the odd special
    // one, so that runs end at every place.
    const bool runs = iter % 2 == 0;
    for (size_t i = 0; i < n; ++i) {
      uint32_t u = mix.units[rng() % mix.units.size()];
      if (runs) {
        u = rng() % 20 == 0 ? u : mix.mapped[rng() % mix.mapped.size()];
      } else if (rng() % 4 == 0) {
        u = mix.near(rng);
      }
      const Bytes b = le32({u});
      input.insert(input.end(), b.begin(), b.end());
    }
    if (rng() % 3 == 0) {
      // A notation spelt out, restorable or not.
      const Bytes b = wide(rng() % 2 ? "IL--4A" : "NI--G0");
      input.insert(input.end(), b.begin(), b.end());
    }
    const size_t cut = input.size() - (input.empty() ? 0 : rng() % 4);
    const size_t room = rng() % 3 == 0 ? rng() % 16 : rng() % 300;
    int behavior = 0;
    for (int bit : kBehaviorBits) {
      if (rng() % 4 == 0) behavior |= bit;
    }
    const bool string_mode = rng() % 4 == 0;
    SCOPED_TRACE(::testing::Message() << "iteration " << iter);
    expect_paths_agree(convert, available, input, cut, room, behavior,
                       string_mode);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace vt

#endif  // VOK_TEST_FAST_PATH_DIFF_H
