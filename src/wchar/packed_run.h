// The portable kernel of the modules that read the wide characters of a
// Japanese locale and write one to three bytes per unit (UTF-8, the
// locale's bytes), on tables of packed output: each module gives a lookup
// Entry(unit) that returns the packed output of a unit the kernel may
// convert (the bytes from bit 0 up and their number in bits 24 to 31) and 0
// for any other unit, so a single test sends every unit that needs the
// reader or a policy to the loop of wide_loop.h. Each module builds its
// table at compile time from its reader's own rule for a unit.
#ifndef VOK_WCHAR_PACKED_RUN_H
#define VOK_WCHAR_PACKED_RUN_H

#include "common/run_kernel.h"
#include "internal.h"

namespace vok::wide_input {

// Writes the one to three bytes of a packed form without a branch on their
// number: the last, the middle and the first byte, which coincide for the
// shorter forms.
inline void put_packed(unsigned char *out, uint32_t e) {
  const uint32_t len = e >> 24;
  out[len - 1] = static_cast<unsigned char>(e >> (8 * (len - 1)));
  out[len / 2] = static_cast<unsigned char>(e >> (8 * (len / 2)));
  out[0] = static_cast<unsigned char>(e);
}

// Whether the kernel must leave a unit with an output to the reader: under
// a restore bit a notation may begin there, and in string mode a NUL ends
// the string.
inline bool special_unit(uint32_t unit, bool restore, bool stop_at_nul) {
  return (restore & (vok_may_start_notation(unit) != 0)) |
         (stop_at_nul & (unit == 0));
}

// Converts the run of ordinary units at the cursors and moves them over it;
// stops before the first unit that needs the reader or a policy, or whose
// output does not fit. kBlock units are looked up at a time, kMaxBytes is
// the most one unit makes; with Specials a NUL or a notation may stop it.
template <uint32_t (*Entry)(uint32_t), size_t kBlock, size_t kMaxBytes,
          bool Specials>
inline void packed_run_with(unsigned char *&in_ref, size_t &inleft_ref,
                            unsigned char *&out_ref, size_t &outleft_ref,
                            bool restore, bool stop_at_nul) {
  static_assert(kBlock >= 4 && kMaxBytes <= 4);
  constexpr size_t kUnit = VOK_UNIT_BYTES;
  // Local copies, so that the loop keeps them in registers.
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  for (;;) {
    // Whole blocks that surely fit and hold ordinary units only: all of a
    // block's units are looked up before any is tested, so that the
    // lookups overlap, and a block with any other unit is left to the
    // unit-by-unit loop below, which stops at that unit. Each unit's bytes
    // but the last three units' are written with one four-byte store whose
    // spare bytes the next units overwrite (a unit and the three after it
    // make at least four bytes, so no such store reaches past the block's
    // output); the last three byte by byte, so nothing past the output is
    // touched.
    while (inleft >= kBlock * kUnit && outleft >= kBlock * kMaxBytes) {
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
    // Up to a block unit by unit, to the unit that needs the reader, then
    // back to whole blocks.
    size_t k = 0;
    for (; k < kBlock && inleft >= kUnit; ++k) {
      const uint32_t unit = load_le32(in);
      const uint32_t e = Entry(unit);
      const size_t len = e >> 24;
      if (e == 0 || (Specials && special_unit(unit, restore, stop_at_nul)) ||
          outleft < len) {
        break;
      }
      put_packed(out, e);
      out += len;
      outleft -= len;
      in += kUnit;
      inleft -= kUnit;
    }
    if (k < kBlock) break;
  }
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
}

// The RunKernel of a module whose lookup is Entry.
template <uint32_t (*Entry)(uint32_t), size_t kBlock, size_t kMaxBytes>
void packed_run(unsigned char *&in, size_t &inleft, unsigned char *&out,
                size_t &outleft, const RunFlags &flags) {
  if (flags.restore_hex || flags.stop_at_nul) {
    packed_run_with<Entry, kBlock, kMaxBytes, true>(
        in, inleft, out, outleft, flags.restore_hex, flags.stop_at_nul);
  } else {
    packed_run_with<Entry, kBlock, kMaxBytes, false>(in, inleft, out, outleft,
                                                     false, false);
  }
}

}  // namespace vok::wide_input

#endif  // VOK_WCHAR_PACKED_RUN_H
