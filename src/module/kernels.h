// The fast-path kernels of the conversion loop. A kernel converts a run of
// whole units for which there is room, with the flat BMP table, and stops
// before the first unit that needs the character-by-character path: an
// illegal value, a character without PCK code while a policy is asked for,
// a NUL that ends a string conversion, a possible hex notation. It writes
// the output of the units it converted and nothing else, and counts the
// '?' it substituted; the caller stores the cursors.
#ifndef VOK_MODULE_KERNELS_H
#define VOK_MODULE_KERNELS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "internal.h"
#include "module/pck_map.h"

// The AVX2 kernel exists on x86-64 unless the build leaves vector kernels
// out.
#if defined(__x86_64__) && !defined(VOK_SCALAR_ONLY)
#define VOK_HAVE_AVX2_KERNEL 1
#else
#define VOK_HAVE_AVX2_KERNEL 0
#endif

namespace vok::kernels {

constexpr size_t kUnit = 4;
constexpr uint32_t kQuestionMark = 0x3F;  // pckwchar of '?'
constexpr size_t kBlock = 8;              // units of one unrolled lookup
constexpr size_t kChunk = 32;             // units of one ASCII test

struct Flags {
  bool little_endian;         // byte order of the input units
  bool non_identical_policy;  // unmappable characters go to the policy
  bool stop_at_nul;           // string mode without CONV_IGNORE_NULL
  bool restore_hex;           // 'I' and 'N' may begin a notation
};

// Converts units [0, units) of `in` into `out` and returns how many were
// converted; adds the '?' substituted to `questions`.
using Kernel = size_t (*)(const unsigned char *in, unsigned char *out,
                          size_t units, const Flags &flags,
                          uint64_t &questions);

size_t scalar_kernel(const unsigned char *in, unsigned char *out, size_t units,
                     const Flags &flags, uint64_t &questions);
#if VOK_HAVE_AVX2_KERNEL
size_t avx2_kernel(const unsigned char *in, unsigned char *out, size_t units,
                   const Flags &flags, uint64_t &questions);
#endif

constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// A unit of the input in the given byte order, and a pckwchar of the output
// (always least significant byte first): plain loads and stores in host
// order, swapped where the host's order differs.
template <bool kLittleEndian>
inline uint32_t load_unit(const unsigned char *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return kLittleEndian == kHostLittleEndian ? v : __builtin_bswap32(v);
}

inline void store_pckwchar(unsigned char *p, uint32_t v) {
  if (!kHostLittleEndian) v = __builtin_bswap32(v);
  std::memcpy(p, &v, sizeof v);
}

// Unit by unit over [i, end), every test made: converts until the first
// unit that needs the character-by-character path and returns its index
// (end when there is none).
template <bool kLittleEndian>
inline size_t exact_units(const unsigned char *in, unsigned char *out, size_t i,
                          size_t end, const Flags &flags, uint64_t &questions) {
  for (; i < end; ++i) {
    const uint32_t u = load_unit<kLittleEndian>(in + i * kUnit);
    if ((u == 0 && flags.stop_at_nul) ||
        ((u == 'I' || u == 'N') && flags.restore_hex)) {
      break;
    }
    uint32_t v;
    if (u < 0x10000) {
      v = ucs2_to_pckwchar_flat[u];
      if (v >= kFlatNoPck) {
        if (v == kFlatIllegal || flags.non_identical_policy) break;
        v = kQuestionMark;
        ++questions;
      }
    } else {
      if (u > 0x10FFFF || flags.non_identical_policy) break;
      v = kQuestionMark;
      ++questions;
    }
    store_pckwchar(out + i * kUnit, v);
  }
  return i;
}

// Eight units looked up without a branch per unit. The pckwchar values are
// paired into 64-bit words: every pckwchar is below 0x4000 and only U+0000
// gives 0, so bit 15 of each half of the OR of the words (less one per half
// with kNul) tells whether any unit is special. With `substitute` (no
// policy for characters without PCK code) those characters become '?' and
// are counted in `questions`, still without a branch per unit. Written only
// when no unit needs the character-by-character path (astral values, table
// markers other than the substituted ones, U+0000 with kNul), else false
// and nothing written. With kBmpKnown the caller has already made sure that
// no unit is above U+FFFF.
template <bool kLittleEndian, bool kNul, bool kBmpKnown>
inline bool lookup_block(const unsigned char *in, unsigned char *out,
                         bool substitute, uint64_t &questions) {
  if (!kBmpKnown) {
    uint32_t any = 0;
#pragma GCC unroll 8
    for (size_t k = 0; k < kBlock; ++k) {
      any |= load_unit<kLittleEndian>(in + k * kUnit);
    }
    if (any >= 0x10000) return false;
  }
  constexpr uint64_t kOnes = 0x0000000100000001u;
  constexpr uint64_t kBit15 = 0x0000800000008000u;
  constexpr uint64_t kBit16 = 0x0001000000010000u;
  uint64_t w[kBlock / 2];
  uint64_t special = 0;
#pragma GCC unroll 4
  for (size_t k = 0; k < kBlock / 2; ++k) {
    const unsigned char *p = in + 2 * k * kUnit;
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
    w[k] = lo | hi << 32;
    special |= kNul ? w[k] - kOnes : w[k];
  }
  if ((special & kBit15) != 0) {
    if (!substitute) return false;
    // Per half h (at most 0xFFFF): h + 1 reaches bit 16 only for the
    // illegal marker, h + 2 also for the no-PCK marker.
    uint64_t stop = 0;
    uint64_t count = 0;
#pragma GCC unroll 4
    for (size_t k = 0; k < kBlock / 2; ++k) {
      stop |= (w[k] + kOnes) & kBit16;
      if (kNul) {
        stop |= ((w[k] & 0xFFFFFFFFu) - 1) | ((w[k] >> 32) - 1);
      }
      const uint64_t no_pck = ((w[k] + 2 * kOnes) & kBit16) >> 16;
      count += no_pck;
      w[k] -= no_pck * (kFlatNoPck - kQuestionMark);
    }
    if ((stop & (kBit16 | (kNul ? uint64_t{1} << 63 : 0))) != 0) return false;
    questions += (count & 0xFFFFFFFFu) + (count >> 32);
  }
#pragma GCC unroll 4
  for (size_t k = 0; k < kBlock / 2; ++k) {
    unsigned char *p = out + 2 * k * kUnit;
    if (kHostLittleEndian) {
      std::memcpy(p, &w[k], sizeof w[k]);
    } else {
      store_pckwchar(p, static_cast<uint32_t>(w[k]));
      store_pckwchar(p + kUnit, static_cast<uint32_t>(w[k] >> 32));
    }
  }
  return true;
}

}  // namespace vok::kernels

#endif  // VOK_MODULE_KERNELS_H
