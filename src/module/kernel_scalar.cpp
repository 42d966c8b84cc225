// The portable kernel: table lookups unrolled by eight, and 32-unit runs of
// ASCII copied as they are (an ASCII code point's pckwchar is itself, and
// little-endian input is already the output's byte order). Bytes are
// composed and split explicitly, so the kernel gives the same result on
// hosts of either byte order.
#include <cstring>

#include "module/kernels.h"

namespace vok::kernels {
namespace {

// A 64-bit word whose bytes, in memory order, are `b`; host order does not
// matter since words are only combined bytewise and compared with such
// masks.
constexpr uint64_t bytes_word(unsigned b0, unsigned b1, unsigned b2,
                              unsigned b3) {
  // Two little-endian units of the given bytes, in host order.
  const unsigned char b[8] = {
      static_cast<unsigned char>(b0), static_cast<unsigned char>(b1),
      static_cast<unsigned char>(b2), static_cast<unsigned char>(b3),
      static_cast<unsigned char>(b0), static_cast<unsigned char>(b1),
      static_cast<unsigned char>(b2), static_cast<unsigned char>(b3)};
  uint64_t w = 0;
  for (int i = 0; i < 8; ++i) {
    const int shift =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 8 * i : 8 * (7 - i);
    w |= static_cast<uint64_t>(b[i]) << shift;
  }
  return w;
}

// Bits that no little-endian ASCII unit has; the low byte of each unit; its
// bit 7.
constexpr uint64_t kNotAscii = bytes_word(0x80, 0xFF, 0xFF, 0xFF);
constexpr uint64_t kLowBytes = bytes_word(0x7F, 0, 0, 0);
constexpr uint64_t kLowBit7 = bytes_word(0x80, 0, 0, 0);

inline uint64_t load_word(const unsigned char *p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether the 32 little-endian units at p are all ASCII (and, with kNul,
// none is U+0000).
template <bool kNul>
inline bool ascii_chunk(const unsigned char *p) {
  constexpr size_t kWords = kChunk * kUnit / sizeof(uint64_t);
  uint64_t any = 0;
  for (size_t k = 0; k < kWords; ++k) any |= load_word(p + 8 * k);
  if ((any & kNotAscii) != 0) return false;
  if (kNul) {
    // Each low byte is now below 0x80: adding 0x7F sets its bit 7 unless
    // it is 0, and carries into nothing.
    uint64_t all = kLowBit7;
    for (size_t k = 0; k < kWords; ++k) {
      all &= (load_word(p + 8 * k) & kLowBytes) + kLowBytes;
    }
    if ((all & kLowBit7) != kLowBit7) return false;
  }
  return true;
}

template <bool kLittleEndian, bool kNul>
size_t run(const unsigned char *in, unsigned char *out, size_t units,
           const Flags &flags, uint64_t &questions) {
  size_t i = 0;
  const bool substitute = !flags.non_identical_policy;
  // One block of eight: looked up at once, or unit by unit when it holds
  // anything else. False when the run stops in it, at `i`.
  auto block = [&]() {
    if (lookup_block<kLittleEndian, kNul, false>(
            in + i * kUnit, out + i * kUnit, substitute, questions)) {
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
