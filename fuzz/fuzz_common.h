// Shared pieces of the fuzz targets: a reader over the fuzz input, the
// property check that stops the run, and the way raw fuzz bytes are turned
// into UTF-32 units that reach the interesting paths.
#ifndef VOK_FUZZ_COMMON_H
#define VOK_FUZZ_COMMON_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "test_util.h"
#include "vok_iconv.h"

// A property failure is a crash, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                     \
  do {                                                                       \
    if (!(cond)) {                                                           \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, \
                   __LINE__);                                                \
      __builtin_trap();                                                      \
    }                                                                        \
  } while (0)

namespace fz {

using Bytes = std::vector<unsigned char>;

// Takes header values from the front of the fuzz input; past its end every
// value is 0.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : p_(data), left_(size) {}
  uint8_t byte() {
    if (left_ == 0) return 0;
    --left_;
    return *p_++;
  }
  uint32_t u16() { return byte() | static_cast<uint32_t>(byte()) << 8; }
  const uint8_t *rest() const { return p_; }
  size_t rest_size() const { return left_; }

 private:
  const uint8_t *p_;
  size_t left_;
};

// The nine behaviour bits, spread from a 16-bit header value.
inline int behavior_from(uint32_t v) {
  int b = 0;
  for (unsigned i = 0; i < std::size(vt::kBehaviorBits); ++i) {
    if (v & (1u << i)) b |= vt::kBehaviorBits[i];
  }
  return b;
}

// Raw bytes as they come (mode 0), or a denser form that reaches real
// characters more often: each two bytes one BMP unit (mode 1), each three
// bytes one unit up to 0x1FFFFF (mode 2). Modes 1 and 2 write the units in
// little-endian order, or big-endian after a big-endian mark when `be`.
inline Bytes stream_from(const uint8_t *p, size_t n, unsigned mode, bool be) {
  Bytes out;
  if (mode == 0) return Bytes(p, p + n);
  auto put = [&](uint32_t u) {
    for (int i = 0; i < 4; ++i) {
      const int shift = be ? 8 * (3 - i) : 8 * i;
      out.push_back(static_cast<unsigned char>(u >> shift));
    }
  };
  if (be) put(0xFEFF);
  const size_t step = mode == 1 ? 2 : 3;
  for (size_t i = 0; i + step <= n; i += step) {
    uint32_t u = p[i] | static_cast<uint32_t>(p[i + 1]) << 8;
    if (step == 3) u |= static_cast<uint32_t>(p[i + 2] & 0x1F) << 16;
    put(u);
  }
  // A leftover byte becomes an incomplete tail.
  for (size_t i = n - n % step; i < n && mode != 0; ++i) out.push_back(p[i]);
  return out;
}

}  // namespace fz

#endif  // VOK_FUZZ_COMMON_H
