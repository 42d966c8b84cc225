// The PCK target's fast-path kernels for UTF-32 input, over the flat BMP ->
// pckwchar table: the portable one and, on x86-64, the AVX2 and AVX-512
// ones. What a kernel does and may not do is said in
// utf32_input/utf32_kernel.h; the lookup blocks here rely on every pckwchar
// being below 0x4000.
#ifndef VOK_PCK_TARGET_KERNELS_H
#define VOK_PCK_TARGET_KERNELS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu/cpu_features.h"
#include "pck_target/pck_map.h"
#include "utf32_input/utf32_kernel.h"

namespace vok::kernels {

using utf32_input::ascii_chunk;
using utf32_input::Flags;
using utf32_input::kChunk;
using utf32_input::Kernel;
using utf32_input::kHostLittleEndian;
using utf32_input::kQuestionMark;  // pckwchar of '?'
using utf32_input::kUnit;
using utf32_input::load_unit;
using utf32_input::store_unit;

constexpr size_t kBlock = 8;  // units of one unrolled lookup

size_t scalar_kernel(const unsigned char *in, unsigned char *out, size_t units,
                     const Flags &flags, uint64_t &questions);
#if VOK_HAVE_X86_KERNELS
size_t avx2_kernel(const unsigned char *in, unsigned char *out, size_t units,
                   const Flags &flags, uint64_t &questions);
size_t avx512_kernel(const unsigned char *in, unsigned char *out, size_t units,
                     const Flags &flags, uint64_t &questions);
#endif

// The flat BMP -> pckwchar table as the shared kernel routines take it.
struct PckFlat {
  static constexpr const uint16_t *table = ucs2_to_pckwchar_flat;
  static constexpr uint16_t kNoCode = kFlatNoPck;
  static constexpr uint16_t kIllegal = kFlatIllegal;
};

// Unit by unit over [i, end), every test made (utf32_input::exact_units).
template <bool kLittleEndian>
inline size_t exact_units(const unsigned char *in, unsigned char *out, size_t i,
                          size_t end, const Flags &flags, uint64_t &questions) {
  return utf32_input::exact_units<PckFlat, kLittleEndian>(in, out, i, end,
                                                          flags, questions);
}

// What the lookup blocks' bit tests rely on, here and in the AVX2 kernel.
static_assert(kFlatUnitLimit == 0x4000 && (kFlatNoPck & 0xC000) == 0x8000 &&
                  (kFlatNoPck ^ 0x8000) == kQuestionMark &&
                  (kFlatIllegal & 0xC000) == 0xC000,
              "flat table markers: bit 15 for both, bit 14 for the illegal");

// The two output units of a pair word at p.
inline void store_pair(unsigned char *p, uint64_t w) {
  if (kHostLittleEndian) {
    std::memcpy(p, &w, sizeof w);
  } else {
    store_unit(p, static_cast<uint32_t>(w));
    store_unit(p + kUnit, static_cast<uint32_t>(w >> 32));
  }
}

// The two units at p, both at most U+FFFF, looked up: the entry of the
// first in the low half, of the second in the high half.
template <bool kLittleEndian>
inline uint64_t pair_word(const unsigned char *p) {
  uint32_t u0, u1;
  if (kLittleEndian == kHostLittleEndian) {
    // Two units in one load: fewer loads, which bound this loop.
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    u0 = static_cast<uint32_t>(kHostLittleEndian ? x : x >> 32);
    u1 = static_cast<uint32_t>(kHostLittleEndian ? x >> 32 : x);
  } else {
    u0 = load_unit<kLittleEndian>(p);
    u1 = load_unit<kLittleEndian>(p + kUnit);
  }
  const uint64_t lo = ucs2_to_pckwchar_flat[u0];
  const uint64_t hi = ucs2_to_pckwchar_flat[u1];
  return lo | hi << 32;
}

constexpr uint64_t kHalvesOne = 0x0000000100000001u;
constexpr uint64_t kHalvesBit15 = 0x0000800000008000u;

// Whether a pair word holds a marker (or, with kNul, a U+0000): every
// pckwchar is below kFlatUnitLimit (0x4000) and only U+0000 gives 0, so bit
// 15 of a half of the word (less one per half with kNul) tells.
template <bool kNul>
inline uint64_t special_bits(uint64_t w) {
  return (kNul ? w - kHalvesOne : w) & kHalvesBit15;
}

// The eight units at `in`, none above U+FFFF, looked up in pairs: w[k]
// holds units 2k and 2k + 1. Returns the OR of their special_bits.
template <bool kLittleEndian, bool kNul>
inline uint64_t block_words(const unsigned char *in,
                            uint64_t (&w)[kBlock / 2]) {
  uint64_t special = 0;
#pragma GCC unroll 4
  for (size_t k = 0; k < kBlock / 2; ++k) {
    w[k] = pair_word<kLittleEndian>(in + 2 * k * kUnit);
    special |= special_bits<kNul>(w[k]);
  }
  return special;
}

// Eight units looked up without a branch per unit (block_words). With
// `substitute` (no policy for characters without PCK code) those characters
// become '?' and are counted in `questions`, still without a branch per
// unit. Written only when no unit needs the character-by-character path
// (astral values, table markers other than the substituted ones, U+0000
// with kNul), else false and nothing written.
template <bool kLittleEndian, bool kNul>
inline bool lookup_block(const unsigned char *in, unsigned char *out,
                         bool substitute, uint64_t &questions) {
  uint32_t any = 0;
#pragma GCC unroll 8
  for (size_t k = 0; k < kBlock; ++k) {
    any |= load_unit<kLittleEndian>(in + k * kUnit);
  }
  if (any >= 0x10000) return false;
  constexpr uint64_t kBit14 = 0x0000400000004000u;
  uint64_t w[kBlock / 2];
  if (block_words<kLittleEndian, kNul>(in, w) != 0) {
    if (!substitute) return false;
    // Clearing bit 15 turns the no-PCK marker into '?' and leaves bit 14 of
    // the illegal marker, which no pckwchar has. A half of 0 less one sets
    // bit 63.
    uint64_t marked = 0;
    uint64_t nul = 0;
    uint64_t count = 0;
#pragma GCC unroll 4
    for (size_t k = 0; k < kBlock / 2; ++k) {
      if (kNul) nul |= ((w[k] & 0xFFFFFFFFu) - 1) | ((w[k] >> 32) - 1);
      const uint64_t m = w[k] & kHalvesBit15;
      count += m >> 15;
      w[k] ^= m;
      marked |= w[k];
    }
    if ((marked & kBit14) != 0 || (nul >> 63) != 0) return false;
    questions += (count & 0xFFFFFFFFu) + (count >> 32);
  }
#pragma GCC unroll 4
  for (size_t k = 0; k < kBlock / 2; ++k) {
    store_pair(out + 2 * k * kUnit, w[k]);
  }
  return true;
}

}  // namespace vok::kernels

#endif  // VOK_PCK_TARGET_KERNELS_H
