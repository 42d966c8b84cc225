// The portable kernel: table lookups unrolled by eight, and 32-unit runs of
// ASCII copied as they are (an ASCII code point's pckwchar is itself, and
// little-endian input is already the output's byte order). Bytes are
// composed and split explicitly, so the kernel gives the same result on
// hosts of either byte order.
#include <cstring>

#include "pck_target/kernels.h"

namespace vok::kernels {
namespace {

template <bool kLittleEndian, bool kNul>
size_t run(const unsigned char *in, unsigned char *out, size_t units,
           const Flags &flags, uint64_t &questions) {
  size_t i = 0;
  const bool substitute = !flags.non_identical_policy;
  // One block of eight: looked up at once, or unit by unit when it holds
  // anything else. False when the run stops in it, at `i`.
  auto block = [&]() {
    if (lookup_block<kLittleEndian, kNul>(in + i * kUnit, out + i * kUnit,
                                          substitute, questions)) {
      i += kBlock;
      return true;
    }
    const size_t end = i + kBlock;
    i = exact_units<kLittleEndian>(in, out, i, end, flags, questions);
    return i == end;
  };
  while (units - i >= kChunk) {
    if (kLittleEndian && ascii_chunk<kNul>(in + i * kUnit)) {
      std::memcpy(out + i * kUnit, in + i * kUnit, kChunk * kUnit);
      i += kChunk;
      continue;
    }
    for (size_t b = 0; b < kChunk / kBlock; ++b) {
      if (!block()) return i;
    }
  }
  while (units - i >= kBlock) {
    if (!block()) return i;
  }
  return exact_units<kLittleEndian>(in, out, i, units, flags, questions);
}

}  // namespace

size_t scalar_kernel(const unsigned char *in, unsigned char *out, size_t units,
                     const Flags &flags, uint64_t &questions) {
  // A possible notation must be looked at unit by unit.
  if (flags.restore_hex) {
    return flags.little_endian
               ? exact_units<true>(in, out, 0, units, flags, questions)
               : exact_units<false>(in, out, 0, units, flags, questions);
  }
  if (flags.little_endian) {
    return flags.stop_at_nul
               ? run<true, true>(in, out, units, flags, questions)
               : run<true, false>(in, out, units, flags, questions);
  }
  return flags.stop_at_nul
             ? run<false, true>(in, out, units, flags, questions)
             : run<false, false>(in, out, units, flags, questions);
}

}  // namespace vok::kernels
