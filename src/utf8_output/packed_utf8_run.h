// The portable kernel of the wide-character to UTF-8 modules, on tables of
// packed UTF-8: each module gives a lookup Entry(unit) that returns the
// packed UTF-8 of a unit the kernel may convert (legal, with a character
// that is neither U+FFFD nor a surrogate) and 0 for any other unit, so a
// single test sends every unit that needs the reader or a policy to the
// loop of wchar_to_utf8.h. Each module builds its table at compile time
// from its reader's own rule for a unit.
#ifndef VOK_UTF8_OUTPUT_PACKED_UTF8_RUN_H
#define VOK_UTF8_OUTPUT_PACKED_UTF8_RUN_H

#include "internal.h"
#include "utf8_output/utf8_kernel.h"
#include "utf8_output/wchar_to_utf8.h"

namespace vok::wchar_to_utf8 {

// The UTF-8 of a code point of the BMP, packed: the bytes from bit 0 up and
// their number in bits 24 to 31; 0 for kNoMapping and for the code points
// the fast path must leave to the writer (U+FFFD is counted; a surrogate is
// no character).
constexpr uint32_t packed_utf8(uint16_t u) {
  if (u == kNoMapping || u == kReplacementCharacter) return 0;
  if (u >= 0xD800u && u <= 0xDFFFu) return 0;
  if (u <= 0x7Fu) return 1u << 24 | u;
  if (u <= 0x7FFu) {
    return 2u << 24 | (0x80u | (u & 0x3Fu)) << 8 | (0xC0u | (u >> 6));
  }
  return 3u << 24 | (0x80u | (u & 0x3Fu)) << 16 |
         (0x80u | ((u >> 6) & 0x3Fu)) << 8 | (0xE0u | (u >> 12));
}

// Units per block of the fast path, and the most UTF-8 they can make.
inline constexpr size_t kBlock = 16;
inline constexpr size_t kBlockOut = 3 * kBlock;

// Writes one packed character of 1 to 3 bytes without a branch on its
// length: the last, middle and first byte, which coincide for the shorter
// ones.
inline void put_packed(unsigned char *out, uint32_t e) {
  const uint32_t len = e >> 24;
  out[len - 1] = static_cast<unsigned char>(e >> (8 * (len - 1)));
  out[len / 2] = static_cast<unsigned char>(e >> (8 * (len / 2)));
  out[0] = static_cast<unsigned char>(e);
}

// Whether the kernel must leave a unit with a character to the reader:
// under a restore bit a notation may begin there, and in string mode a NUL
// ends the string.
inline bool special_unit(uint32_t unit, bool restore, bool stop_at_nul) {
  return (restore & (vok_may_start_notation(unit) != 0)) |
         (stop_at_nul & (unit == 0));
}

template <uint32_t (*Entry)(uint32_t), bool Specials>
inline void packed_run_with(unsigned char *&in_ref, size_t &inleft_ref,
                            unsigned char *&out_ref, size_t &outleft_ref,
                            bool restore, bool stop_at_nul) {
  // Local copies, so that the loop keeps them in registers.
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  // Whole blocks that surely fit and hold ordinary units only: all sixteen
  // are looked up before any is tested, so that the lookups overlap, and a
  // block with any other unit is left to the unit-by-unit loop below, which
  // stops at that unit. Each character but the last three is written with
  // one four-byte store whose spare bytes the next characters overwrite (a
  // character and the three after it make at least four bytes, so no such
  // store reaches past the block's output); the last three are written byte
  // by byte, so nothing past the output is touched.
  while (inleft >= kBlock * kUnit && outleft >= kBlockOut) {
    uint32_t e[kBlock];
    bool other = false;
#pragma GCC unroll 16
    for (size_t k = 0; k < kBlock; ++k) {
      const uint32_t unit = load_le32(in + k * kUnit);
      e[k] = Entry(unit);
      other |= e[k] == 0;
      if (Specials) other |= special_unit(unit, restore, stop_at_nul);
    }
    if (other) break;
    size_t n = 0;
    size_t k = 0;
#pragma GCC unroll 16
    for (; k < kBlock - 3; ++k) {
      store_le32(out + n, e[k]);
      n += e[k] >> 24;
    }
#pragma GCC unroll 3
    for (; k < kBlock; ++k) {
      put_packed(out + n, e[k]);
      n += e[k] >> 24;
    }
    out += n;
    outleft -= n;
    in += kBlock * kUnit;
    inleft -= kBlock * kUnit;
  }
  while (inleft >= kUnit) {
    const uint32_t unit = load_le32(in);
    const uint32_t e = Entry(unit);
    if (e == 0 || (Specials && special_unit(unit, restore, stop_at_nul))) {
      break;
    }
    const size_t len = e >> 24;
    if (outleft < len) break;
    put_packed(out, e);
    out += len;
    outleft -= len;
    in += kUnit;
    inleft -= kUnit;
  }
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
}

// The Kernel of a module whose lookup is Entry: converts the run of
// ordinary units at the cursors and moves them over it; stops before the
// first unit that needs the reader or a policy, or whose character does
// not fit.
template <uint32_t (*Entry)(uint32_t)>
void packed_run(unsigned char *&in, size_t &inleft, unsigned char *&out,
                size_t &outleft, const Flags &flags) {
  if (flags.restore_hex || flags.stop_at_nul) {
    packed_run_with<Entry, true>(in, inleft, out, outleft, flags.restore_hex,
                                 flags.stop_at_nul);
  } else {
    packed_run_with<Entry, false>(in, inleft, out, outleft, false, false);
  }
}

// The source (wchar_to_utf8.h) of a module whose reader is Read, whose
// lookup of an accepted code is Decode and whose only kernel is the packed
// run over its table of packed UTF-8, Entry.
template <Reader Read, uint16_t (*Decode)(uint16_t),
          uint32_t (*Entry)(uint32_t)>
struct PackedSource {
  static constexpr Reader read = Read;
  static uint16_t decode(uint16_t code) { return Decode(code); }
  static Kernel kernel(Path path, size_t /*units*/) {
    return portable_kernel<Kernel, packed_run<Entry>>(path);
  }
  static constexpr bool path_available(Path path) {
    return portable_path_available(path);
  }
};

}  // namespace vok::wchar_to_utf8

#endif  // VOK_UTF8_OUTPUT_PACKED_UTF8_RUN_H
