// What the fast-path kernels of the modules that read UTF-32 share. A
// kernel converts a run of whole units for which there is room, with a flat
// BMP table of its output encoding, and stops before the first unit that
// needs the character-by-character path: an illegal value, a character
// without code while a policy is asked for, a NUL that ends a string
// conversion, a possible hex notation. It writes the output of the units it
// converted and nothing else, and counts the '?' it substituted; the caller
// stores the cursors.
//
// A flat table is described by a type Flat with
//   Flat::table     the 65536 entries, one per BMP code point: the output
//                   unit, or one of the two markers;
//   Flat::kNoCode   a legal code point without code in the output encoding;
//   Flat::kIllegal  U+D800..U+DFFF, U+FFFE and U+FFFF;
// kIllegal being the largest value of the entry type and kNoCode above
// every output unit of the table (which its maker checks).
//
// A target chooses its kernel for a path (Target::kernel in utf32_loop.h);
// the choice is the module's test seam (common/path.h). The wide-character
// to UTF-8 loop has the same shape (utf8_output/utf8_kernel.h).
#ifndef VOK_UTF32_INPUT_UTF32_KERNEL_H
#define VOK_UTF32_INPUT_UTF32_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/path.h"
#include "vok_iconv.h"
#include "wchar_output/wchar_output.h"

namespace vok::utf32_input {

constexpr size_t kUnit = VOK_UNIT_BYTES;
constexpr uint32_t kQuestionMark = wchar_output::kReplacement;
constexpr size_t kChunk = 32;  // units of one ASCII test

struct Flags {
  bool little_endian;         // byte order of the input units
  bool non_identical_policy;  // unmappable characters go to the policy
  bool stop_at_nul;           // string mode without CONV_IGNORE_NULL
  bool restore_hex;           // 'I' and 'N' may begin a notation
  // The units of input from `in` on, at least `units` (the output may have
  // room for fewer): how far ahead a kernel may ask for input to be fetched.
  size_t input_units;
};

// Converts units [0, units) of `in` into `out` and returns how many were
// converted; adds the '?' substituted to `questions`.
using Kernel = size_t (*)(const unsigned char *in, unsigned char *out,
                          size_t units, const Flags &flags,
                          uint64_t &questions);

constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// A unit of the input in the given byte order, and a unit of the output
// (always least significant byte first): plain loads and stores in host
// order, swapped where the host's order differs.
template <bool kLittleEndian>
inline uint32_t load_unit(const unsigned char *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return kLittleEndian == kHostLittleEndian ? v : __builtin_bswap32(v);
}

inline void store_unit(unsigned char *p, uint32_t v) {
  if (!kHostLittleEndian) v = __builtin_bswap32(v);
  std::memcpy(p, &v, sizeof v);
}

template <class Flat>
constexpr bool flat_markers_are_topmost() {
  using Entry =
      std::remove_cv_t<std::remove_reference_t<decltype(Flat::table[0])>>;
  constexpr Entry kMax = std::numeric_limits<Entry>::max();
  return Flat::kIllegal == kMax && Flat::kNoCode < kMax;
}

// Unit by unit over [i, end), every test made: converts until the first
// unit that needs the character-by-character path and returns its index
// (end when there is none).
template <class Flat, bool kLittleEndian>
inline size_t exact_units(const unsigned char *in, unsigned char *out, size_t i,
                          size_t end, const Flags &flags, uint64_t &questions) {
  static_assert(flat_markers_are_topmost<Flat>(),
                "one comparison tells both markers from output units");
  for (; i < end; ++i) {
    const uint32_t u = load_unit<kLittleEndian>(in + i * kUnit);
    if ((u == 0 && flags.stop_at_nul) ||
        (vok_may_start_notation(u) && flags.restore_hex)) {
      break;
    }
    uint32_t v;
    if (u < 0x10000) {
      v = Flat::table[u];
      if (v >= static_cast<uint32_t>(Flat::kNoCode)) {
        if (v == static_cast<uint32_t>(Flat::kIllegal) ||
            flags.non_identical_policy) {
          break;
        }
        v = kQuestionMark;
        ++questions;
      }
    } else {
      if (u > 0x10FFFF || flags.non_identical_policy) break;
      v = kQuestionMark;
      ++questions;
    }
    store_unit(out + i * kUnit, v);
  }
  return i;
}

namespace detail {

// A 64-bit word whose bytes, in memory order, are two little-endian units
// of the bytes b0..b3; host order does not matter since words are only
// combined bytewise and compared with such masks.
constexpr uint64_t bytes_word(unsigned b0, unsigned b1, unsigned b2,
                              unsigned b3) {
  const unsigned char b[8] = {
      static_cast<unsigned char>(b0), static_cast<unsigned char>(b1),
      static_cast<unsigned char>(b2), static_cast<unsigned char>(b3),
      static_cast<unsigned char>(b0), static_cast<unsigned char>(b1),
      static_cast<unsigned char>(b2), static_cast<unsigned char>(b3)};
  uint64_t w = 0;
  for (int i = 0; i < 8; ++i) {
    const int shift = kHostLittleEndian ? 8 * i : 8 * (7 - i);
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

}  // namespace detail

// Whether the kChunk little-endian units at p are all ASCII (and, with
// kNul, none is U+0000). Where an ASCII code point's output unit is the
// code point itself, such a chunk is its own output.
template <bool kNul>
inline bool ascii_chunk(const unsigned char *p) {
  constexpr size_t kWords = kChunk * kUnit / sizeof(uint64_t);
  uint64_t any = 0;
  for (size_t k = 0; k < kWords; ++k) any |= detail::load_word(p + 8 * k);
  if ((any & detail::kNotAscii) != 0) return false;
  if (kNul) {
    // Each low byte is now below 0x80: adding 0x7F sets its bit 7 unless
    // it is 0, and carries into nothing.
    uint64_t all = detail::kLowBit7;
    for (size_t k = 0; k < kWords; ++k) {
      all &= (detail::load_word(p + 8 * k) & detail::kLowBytes) +
             detail::kLowBytes;
    }
    if ((all & detail::kLowBit7) != detail::kLowBit7) return false;
  }
  return true;
}

namespace detail {

template <class Flat, bool kLittleEndian, bool kNul>
size_t plain_run(const unsigned char *in, unsigned char *out, size_t units,
                 const Flags &flags, uint64_t &questions) {
  size_t i = 0;
  while (units - i >= kChunk) {
    if (kLittleEndian && ascii_chunk<kNul>(in + i * kUnit)) {
      std::memcpy(out + i * kUnit, in + i * kUnit, kChunk * kUnit);
      i += kChunk;
      continue;
    }
    const size_t end = i + kChunk;
    i = exact_units<Flat, kLittleEndian>(in, out, i, end, flags, questions);
    if (i < end) return i;
  }
  return exact_units<Flat, kLittleEndian>(in, out, i, units, flags, questions);
}

}  // namespace detail

// The plain portable kernel over any flat table whose ASCII entries are the
// code points themselves: 32-unit runs of ASCII in little-endian input
// copied as they are, everything else unit by unit.
template <class Flat>
size_t plain_kernel(const unsigned char *in, unsigned char *out, size_t units,
                    const Flags &flags, uint64_t &questions) {
  if (flags.restore_hex) {
    // A possible notation must be looked at unit by unit.
    return flags.little_endian
               ? exact_units<Flat, true>(in, out, 0, units, flags, questions)
               : exact_units<Flat, false>(in, out, 0, units, flags, questions);
  }
  if (flags.little_endian) {
    return flags.stop_at_nul ? detail::plain_run<Flat, true, true>(
                                   in, out, units, flags, questions)
                             : detail::plain_run<Flat, true, false>(
                                   in, out, units, flags, questions);
  }
  return flags.stop_at_nul ? detail::plain_run<Flat, false, true>(
                                 in, out, units, flags, questions)
                           : detail::plain_run<Flat, false, false>(
                                 in, out, units, flags, questions);
}

}  // namespace vok::utf32_input

#endif  // VOK_UTF32_INPUT_UTF32_KERNEL_H
