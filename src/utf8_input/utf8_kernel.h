// What the fast-path kernels of the modules that read UTF-8 share, and the
// portable kernel. A kernel converts a run of whole characters for which
// there is room, with the flat BMP table of its target, and stops before
// the first byte that needs the character-by-character reader: an ill-formed
// or illegal sequence, a sequence cut by the end of the input, a character
// without code while a policy is asked for, a NUL that ends a string
// conversion, an 'I' or 'N' that may begin a notation under a restore bit.
// It writes the output of what it converted and nothing else, and counts
// the '?' it substituted; the caller stores the cursors.
#ifndef VOK_UTF8_INPUT_UTF8_KERNEL_H
#define VOK_UTF8_INPUT_UTF8_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "utf8_input/targets.h"
#include "utf8_input/utf8_sequence.h"

namespace vok::utf8_input {

struct Flags {
  bool non_identical_policy;  // characters without code go to the policy
  bool stop_at_nul;           // string mode without CONV_IGNORE_NULL
  bool restore_hex;           // 'I' and 'N' may begin a notation
};

// How far a kernel got: input bytes taken and output units written.
struct Run {
  size_t consumed;
  size_t units;
};

// Converts from `in` (`inleft` bytes of input) into at most `units` output
// units at `out`; adds the '?' substituted to `questions`.
using Kernel = Run (*)(const unsigned char *in, size_t inleft,
                       unsigned char *out, size_t units, const Flags &flags,
                       uint64_t &questions);

// The output unit of BMP code point u by the flat table, '?' (counted) for
// one without code when no policy is asked for; false when u needs the
// reader (not a character, or a policy).
template <class Map>
inline bool flat_unit(uint32_t u, const Flags &flags, uint64_t &questions,
                      uint32_t &unit) {
  const uint32_t v = Map::flat[u];
  if (v < Map::kFlatNoCode) {
    unit = v;
    return true;
  }
  if (v == Map::kFlatIllegal || flags.non_identical_policy) return false;
  unit = kQuestionMark;
  ++questions;
  return true;
}

// One character at p (`left` bytes of input), every test made: its output
// unit and length, or false when the reader must take it.
template <class Map>
inline bool take_character(const unsigned char *p, size_t left,
                           const Flags &flags, uint64_t &questions,
                           uint32_t &unit, size_t &length) {
  const Sequence s = scan_sequence(p, left);
  if (s.kind != Kind::kCharacter) return false;
  const uint32_t u = s.code;
  if ((u == 0 && flags.stop_at_nul) ||
      ((u == 'I' || u == 'N') && flags.restore_hex)) {
    return false;
  }
  length = s.length;
  if (u < 0x10000) return flat_unit<Map>(u, flags, questions, unit);
  // No target has a code above the BMP.
  if (flags.non_identical_policy) return false;
  unit = kQuestionMark;
  ++questions;
  return true;
}

namespace detail {

constexpr uint64_t kHigh = 0x8080808080808080u;
constexpr uint64_t kOnes = 0x0101010101010101u;

inline uint64_t load_word(const unsigned char *p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether the eight bytes of w, all ASCII, include a 0.
constexpr bool has_zero_byte(uint64_t w) {
  return ((w - kOnes) & ~w & kHigh) != 0;
}

}  // namespace detail

// The portable kernel: ASCII a word (eight bytes) at a time, widened to
// eight units; three-byte sequences of E1..EC and EE..EF (most of the BMP,
// all of kana and kanji) decoded on the spot; the rest by take_character.
// Bytes are split and units composed explicitly, so the result is the same
// on hosts of either byte order.
template <class Map>
Run portable_kernel(const unsigned char *in, size_t inleft, unsigned char *out,
                    size_t units, const Flags &flags, uint64_t &questions) {
  size_t i = 0, k = 0;
  const bool words = !flags.restore_hex;
  while (k < units && i < inleft) {
    if (words) {
      while (inleft - i >= 8 && units - k >= 8) {
        const uint64_t w = detail::load_word(in + i);
        if ((w & detail::kHigh) != 0) break;
        if (flags.stop_at_nul && detail::has_zero_byte(w)) break;
        for (size_t j = 0; j < 8; ++j)
          store_unit(out + (k + j) * kUnit, in[i + j]);
        i += 8;
        k += 8;
      }
      if (k == units || i == inleft) break;
    }
    const unsigned b0 = in[i];
    uint32_t unit;
    size_t length;
    if (b0 >= 0xE1 && b0 != 0xED && b0 <= 0xEF && inleft - i >= 3 &&
        is_continuation(in[i + 1]) && is_continuation(in[i + 2])) {
      // Every such sequence is well-formed; U+FFFE and U+FFFF are the
      // table's illegal entries.
      const uint32_t u =
          (b0 & 0x0Fu) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu);
      if (!flat_unit<Map>(u, flags, questions, unit)) break;
      length = 3;
    } else if (!take_character<Map>(in + i, inleft - i, flags, questions, unit,
                                    length)) {
      break;
    }
    store_unit(out + k * kUnit, unit);
    i += length;
    ++k;
  }
  return {i, k};
}

// One window of a vector kernel: converts from in into out, giving the
// input bytes it took and the units written in `units`, or 0 with nothing
// written when the vector does not settle it.
using Window = size_t (*)(const unsigned char *in, unsigned char *out,
                          const Flags &flags, uint64_t &questions,
                          size_t &units);

// A Window as the step window_kernel takes.
template <Window kWindow>
struct WindowStep {
  size_t operator()(const unsigned char *in, unsigned char *out,
                    const Flags &flags, uint64_t &questions,
                    size_t &units) const {
    return kWindow(in, out, flags, questions, units);
  }
};

// A vector kernel over windows that read kReadable input bytes and need
// room for kRoom units, each taken by `step` (called as a Window; an object,
// so that a kernel can keep what its windows share in it). Where a window
// settles nothing, one character goes the portable way, which stops the run
// where the reader must take over; what is left when windows no longer fit
// goes the portable way too. A possible notation must be looked at
// character by character.
template <class Map, size_t kReadable, size_t kRoom, class Step>
Run window_kernel(const unsigned char *in, size_t inleft, unsigned char *out,
                  size_t units, const Flags &flags, uint64_t &questions,
                  const Step &step) {
  if (flags.restore_hex) {
    return portable_kernel<Map>(in, inleft, out, units, flags, questions);
  }
  size_t i = 0, k = 0;
  while (inleft - i >= kReadable && units - k >= kRoom) {
    size_t n = 0;
    const size_t took = step(in + i, out + k * kUnit, flags, questions, n);
    if (took > 0) {
      i += took;
      k += n;
      continue;
    }
    const Run one = portable_kernel<Map>(in + i, inleft - i, out + k * kUnit, 1,
                                         flags, questions);
    if (one.units == 0) return {i, k};
    i += one.consumed;
    k += one.units;
  }
  const Run rest = portable_kernel<Map>(in + i, inleft - i, out + k * kUnit,
                                        units - k, flags, questions);
  return {i + rest.consumed, k + rest.units};
}

}  // namespace vok::utf8_input

#endif  // VOK_UTF8_INPUT_UTF8_KERNEL_H
