// The conversion loop of the modules that read UTF-32 and write 32-bit wide
// characters, one per code point, least significant byte first. A module
// instantiates it with its output target, a type Target with
//   Target::from_euc16(e)  the output unit of an euc16 code other than
//                          0xFFFF, or Target::kNoCode when the character
//                          has no code in the output encoding;
//   Target::kNoCode        that marker, never an output unit;
//   Target::kernel(p, n)   the kernel (utf32_input/utf32_kernel.h) for a
//                          run of n units on the path p, or null for the
//                          character-by-character path.
//
// Every character goes the way the reader, the mapping and the policies
// define: code points from U+10000 up and those without euc16 code have no
// code; so have those the target gives kNoCode for. Such a character goes to
// the non-identical policy when one is asked for, else it becomes '?' and is
// counted: before the write for a BMP code point without euc16 code (so a
// retry after E2BIG counts it again), after it otherwise. Runs of ordinary
// characters (mapped, or without code while no policy is asked for) with
// room to spare are handed to the target's kernel, which does the same per
// character without the per-character calls; the unit a kernel stops at (an
// illegal unit, a policy, a hex notation candidate, a NUL in string mode,
// too little room) takes the character-by-character path. The caller's
// cursors are stored after every completed character or run, so what the
// host sees between calls is the same either way.
#ifndef VOK_UTF32_INPUT_UTF32_LOOP_H
#define VOK_UTF32_INPUT_UTF32_LOOP_H

#include <cerrno>
#include <cstring>

#include "common/path.h"
#include "internal.h"
#include "utf32_input/byte_order_mark.h"
#include "utf32_input/utf32_kernel.h"
#include "wchar_output/wchar_output.h"

namespace vok::utf32_input {

// Most output one unit can make through the policies of these modules: a
// hex notation of each of its bytes.
constexpr size_t kScratchSize = VOK_UNIT_BYTES * VOK_NOTATION_BYTES;

using wchar_output::write_unit;

// Converts the code point u (delivered by the reader, so legal) at the
// working cursors. Returns false with errno set when it cannot be output.
template <class Target>
bool convert_code_point(uint32_t u, unsigned char **in, unsigned char *&out,
                        size_t &outleft, icv_state *cd) {
  const bool policy = (cd->behavior & CONV_NON_IDENTICAL_MASK) != 0;
  auto non_identical = [&]() {
    return with_room<kScratchSize>(
               out, outleft, [&](unsigned char **o, size_t *ol) {
                 return __icv_non_identical(in, o, ol, cd,
                                            static_cast<int>(kUnit));
               }) != -1;
  };

  if (u >= 0x10000) {
    if (policy) return non_identical();
    if (!write_unit(out, outleft, kQuestionMark)) return false;
    ++cd->irreversible_count;
    return true;
  }
  const uint16_t e = _vok_ucs2_to_euc16(static_cast<uint16_t>(u));
  if (e == 0xFFFF) {
    if (policy) return non_identical();
    // Counted before the write: a retry after E2BIG counts it again.
    ++cd->irreversible_count;
    return write_unit(out, outleft, kQuestionMark);
  }
  const uint32_t v = Target::from_euc16(e);
  if (v == Target::kNoCode) {
    if (policy) return non_identical();
    if (!write_unit(out, outleft, kQuestionMark)) return false;
    ++cd->irreversible_count;
    return true;
  }
  return write_unit(out, outleft, v);
}

// _icv_iconv of the module, taking `path` through runs of ordinary
// characters.
template <class Target>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, Path path) {
  if (end_of_input(cd, inbuf)) return 0;
  LoopCall c(inbuf, inbytesleft, outbuf, outbytesleft);
  if (c.inleft == 0) return static_cast<size_t>(cd->irreversible_count);

  const uint32_t behavior = cd->behavior;
  const bool stop_at_nul = stops_at_nul(cd);

  const bool fast = path != Path::kCharacters;
  if (fast && cd->bom_checked == 0 && c.inleft >= kUnit) {
    // The first unit after a reset, as the reader takes it: a byte-order
    // mark is consumed and settles the order; any other unit is an
    // ordinary one, converted below.
    cd->bom_checked = 1;
    const int mark = byte_order_mark(c.in);
    if (mark != kNoMark) {
      cd->little_endian = static_cast<uint32_t>(mark);
      c.in += kUnit;
      c.inleft -= kUnit;
      c.commit();
      if (c.inleft == 0) return static_cast<size_t>(cd->irreversible_count);
    }
  }

  for (;;) {
    const size_t units = (c.inleft < c.outleft ? c.inleft : c.outleft) / kUnit;
    const Kernel kernel = cd->bom_checked == 1 && units > 0
                              ? Target::kernel(path, units)
                              : nullptr;
    if (kernel != nullptr) {
      const Flags flags{
          cd->little_endian == 1,
          (behavior & CONV_NON_IDENTICAL_MASK) != 0,
          stop_at_nul,
          (behavior & CONV_RESTORE_HEX_MASK) != 0,
          c.inleft / kUnit,
      };
      uint64_t questions = 0;
      const size_t done = kernel(c.in, c.out, units, flags, questions);
      if (done > 0) {
        c.in += done * kUnit;
        c.inleft -= done * kUnit;
        c.out += done * kUnit;
        c.outleft -= done * kUnit;
        cd->irreversible_count += questions;
        c.commit();
        if (c.inleft == 0) return static_cast<size_t>(cd->irreversible_count);
      }
    }

    // One unit, character by character, on working copies of the cursors.
    unsigned char *rin = c.in;
    size_t rinleft = c.inleft;
    unsigned char *rout = c.out;
    size_t routleft = c.outleft;
    uint32_t u = 0;
    const ssize_t r = with_room<kScratchSize>(
        rout, routleft, [&](unsigned char **o, size_t *ol) {
          return read_unicode(&u, &rin, &rinleft, o, ol, cd);
        });
    if (r == -1) return static_cast<size_t>(-1);
    if (r != 0) {
      if (u == 0 && stop_at_nul) {
        // The NUL ends a string conversion; it stays unconsumed.
        return static_cast<size_t>(cd->irreversible_count);
      }
      if (!convert_code_point<Target>(u, &rin, rout, routleft, cd)) {
        return static_cast<size_t>(-1);
      }
    }
    c.in = rin;
    c.inleft = rinleft;
    c.out = rout;
    c.outleft = routleft;
    c.commit();
    if (c.inleft == 0) return static_cast<size_t>(cd->irreversible_count);
  }
}

}  // namespace vok::utf32_input

#endif  // VOK_UTF32_INPUT_UTF32_LOOP_H
