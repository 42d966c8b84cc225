// PCK bytes as the input of the byte loop (byte_input/byte_loop.h): the
// byte rule (pck_rule.h), the kernels for runs of ordinary characters (the
// portable one of the byte input room, and on x86-64 AVX2 and AVX-512
// kernels that find the characters' boundaries in vector registers) and
// the choice among them on each path.
#ifndef VOK_PCK_BYTES_PCK_BYTES_H
#define VOK_PCK_BYTES_PCK_BYTES_H

#include <cstdint>

#include "common/path.h"
#include "common/run_kernel.h"
#include "cpu/cpu_features.h"
#include "pck_bytes/pck_rule.h"

namespace vok::pck_bytes {

// The lead bytes of a window of bytes that starts at a character boundary,
// from `maybe_lead`, the bytes in a lead byte's range (bit i for byte i):
// each maximal run of such bytes starts at a boundary (the byte before is a
// single byte or a trail byte, or the window starts there), and in it the
// bytes at even offsets from its start are leads, those at odd offsets
// their trail bytes. Adding the run starts at even positions carries
// through exactly those runs, which tells the two kinds of run apart.
constexpr uint64_t lead_bytes(uint64_t maybe_lead) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  const uint64_t starts = maybe_lead & ~(maybe_lead << 1);
  const uint64_t carried = maybe_lead + (starts & kEven);
  const uint64_t even_runs = maybe_lead & ~carried;
  const uint64_t odd_runs = maybe_lead & carried;
  return (even_runs & kEven) | (odd_runs & ~kEven);
}

// The same byte by byte, for the check below.
constexpr uint64_t lead_bytes_one_by_one(uint64_t maybe_lead, int bits) {
  uint64_t leads = 0;
  for (int i = 0; i < bits;) {
    if ((maybe_lead >> i & 1) != 0) {
      leads |= uint64_t{1} << i;
      i += 2;
    } else {
      i += 1;
    }
  }
  return leads;
}

constexpr bool lead_bytes_agree(int bits) {
  for (uint64_t m = 0; m < (uint64_t{1} << bits); ++m) {
    if (lead_bytes(m) != lead_bytes_one_by_one(m, bits)) return false;
  }
  return true;
}
static_assert(lead_bytes_agree(12));
static_assert(lead_bytes(0xFFFFFFFFull) == 0x55555555ull &&
              lead_bytes(0xFFFFFFFEull) == 0xAAAAAAAAull);

#if VOK_HAVE_X86_KERNELS
void avx2_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                 size_t &outleft, const RunFlags &flags);
void avx512_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                   size_t &outleft, const RunFlags &flags);
#endif

inline constexpr RunKernel kPortable = byte_input::fast_run<pck_char, pck_step>;

// The kernel on `path`, or null for none; the best is chosen on every call
// from what the C library reports about the CPU. The best is the AVX2
// kernel also where the CPU has AVX-512: on the Japanese text at 16 Mi
// characters the AVX-512 kernel ran about 7 % slower on the CPU measured
// (its word compressions and masked stores cost more than the windows of
// 64 bytes save).
inline RunKernel kernel_for(Path path) {
  switch (path) {
    case Path::kCharacters:
      return nullptr;
    case Path::kScalar:
      return kPortable;
    case Path::kAvx2:
#if VOK_HAVE_X86_KERNELS
      if (vok_cpu_has_avx2() != 0) return avx2_kernel;
#endif
      return nullptr;
    case Path::kAvx512:
#if VOK_HAVE_X86_KERNELS
      if (vok_cpu_has_avx512_vbmi2() != 0) return avx512_kernel;
#endif
      return nullptr;
    case Path::kBest:
#if VOK_HAVE_X86_KERNELS
      if (vok_cpu_has_avx2() != 0) return avx2_kernel;
#endif
      return kPortable;
  }
  return nullptr;
}

inline bool path_available(Path path) {
  return path == Path::kCharacters || kernel_for(path) != nullptr;
}

}  // namespace vok::pck_bytes

#endif  // VOK_PCK_BYTES_PCK_BYTES_H
