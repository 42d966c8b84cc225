// The portable kernel of the wide-character to UTF-32 modules, in the style
// of the packed run of wchar/packed_run.h: each module gives a lookup
// Entry(unit) of a flat table built at compile time from the shared way
// back to Unicode (wchar_unicode/), which returns the code point of a unit
// the kernel may convert (legal, with a character that is neither U+FFFD
// nor a surrogate) complemented in 16 bits, and 0 for any other unit, so
// that the zero of the entries a table does not compute reads as "leave to
// the reader". Every unit makes one four-byte unit of output.
#ifndef VOK_UTF32_OUTPUT_UNIT_RUN_H
#define VOK_UTF32_OUTPUT_UNIT_RUN_H

#include "common/path.h"
#include "common/run_kernel.h"
#include "cpu/kernel_choice.h"
#include "internal.h"
#include "utf32_output/wchar_to_utf32.h"
#include "wchar/packed_run.h"
#include "wchar_unicode/code_point.h"

namespace vok::wchar_to_utf32 {

// A table entry: the code point u complemented, 0 when the fast path must
// leave the unit to the reader (kNoMapping complemented is 0 as well).
constexpr uint16_t table_entry(uint16_t u) {
  return wchar_unicode::plain_code_point(u) ? static_cast<uint16_t>(~u) : 0;
}
static_assert(table_entry(wchar_unicode::kNoMapping) == 0);
static_assert(table_entry(0) == 0xFFFF && table_entry(0x3042) == 0xCFBD);

// Units per block of the fast path.
inline constexpr size_t kBlock = 16;

// Converts the run of ordinary units at the cursors and moves them over it;
// stops before the first unit that needs the reader or a policy, or whose
// output does not fit. With Specials a NUL or a notation may stop it.
template <uint16_t (*Entry)(uint32_t), bool Specials>
inline void unit_run_with(unsigned char *&in_ref, size_t &inleft_ref,
                          unsigned char *&out_ref, size_t &outleft_ref,
                          bool restore, bool stop_at_nul) {
  // Local copies, so that the loop keeps them in registers.
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  for (;;) {
    // Whole blocks that fit and hold ordinary units only: all of a block's
    // units are looked up before any is tested, so that the lookups
    // overlap; a block with any other unit is left to the unit-by-unit loop
    // below, which stops at that unit.
    while (inleft >= kBlock * kUnit && outleft >= kBlock * kUnit) {
      uint16_t e[kBlock];
      bool other = false;
#pragma GCC unroll 16
      for (size_t k = 0; k < kBlock; ++k) {
        const uint32_t unit = load_le32(in + k * kUnit);
        e[k] = Entry(unit);
        other |= e[k] == 0;
        if (Specials) {
          other |= wide_input::special_unit(unit, restore, stop_at_nul);
        }
      }
      if (other) break;
#pragma GCC unroll 16
      for (size_t k = 0; k < kBlock; ++k) {
        store_le32(out + k * kUnit, static_cast<uint16_t>(~e[k]));
      }
      out += kBlock * kUnit;
      outleft -= kBlock * kUnit;
      in += kBlock * kUnit;
      inleft -= kBlock * kUnit;
    }
    // Up to a block unit by unit, to the unit that needs the reader, then
    // back to whole blocks.
    size_t k = 0;
    for (; k < kBlock && inleft >= kUnit && outleft >= kUnit; ++k) {
      const uint32_t unit = load_le32(in);
      const uint16_t e = Entry(unit);
      if (e == 0 ||
          (Specials && wide_input::special_unit(unit, restore, stop_at_nul))) {
        break;
      }
      store_le32(out, static_cast<uint16_t>(~e));
      out += kUnit;
      outleft -= kUnit;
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
template <uint16_t (*Entry)(uint32_t)>
void unit_run(unsigned char *&in, size_t &inleft, unsigned char *&out,
              size_t &outleft, const RunFlags &flags) {
  if (flags.restore_hex || flags.stop_at_nul) {
    unit_run_with<Entry, true>(in, inleft, out, outleft, flags.restore_hex,
                               flags.stop_at_nul);
  } else {
    unit_run_with<Entry, false>(in, inleft, out, outleft, false, false);
  }
}

// The source (wchar_to_utf32.h) of a module whose reader is Read, whose
// lookup of an accepted code is Decode and whose kernels are K: the unit
// run over its flat table and, where the build has x86 kernels, the
// AVX-512 one (unit_run_avx512.h), the best where the CPU has it.
template <wide_input::Reader Read, uint16_t (*Decode)(uint16_t),
          const Kernels &K>
struct TableSource {
  static constexpr wide_input::Reader read = Read;
  static uint16_t decode(uint16_t code) { return Decode(code); }
  static RunKernel kernel(Path path, size_t /*units*/) {
    return choose_kernel(path, K);
  }
  static bool path_available(Path path) { return kernel_available(path, K); }
};

}  // namespace vok::wchar_to_utf32

#endif  // VOK_UTF32_OUTPUT_UNIT_RUN_H
