// The conversion loop of the modules that read UTF-8 and write 32-bit wide
// characters, one per character, least significant byte first. A module
// instantiates it with its target's Map (utf8_input/targets.h); the path
// picks the kernel (utf8_input/kernels.h).
//
// Every character goes the way the reader, the mapping and the policies
// define, exactly as in the module that reads UTF-32 for the same target:
// code points from U+10000 up and those without euc16 code have no code; so
// have those the target gives kNoCode for. Such a character goes to the
// non-identical policy with its own UTF-8 bytes when a policy is asked for,
// else it becomes '?' and is counted: before the write for a BMP code point
// without euc16 code (so a retry after E2BIG counts it again), after it
// otherwise. Runs of ordinary characters with room to spare are handed to a
// kernel, which does the same per character without the per-character
// calls; what a kernel stops at takes the reader. The caller's cursors are
// stored after every completed character or run, so what the host sees
// between calls is the same either way.
#ifndef VOK_UTF8_INPUT_UTF8_LOOP_H
#define VOK_UTF8_INPUT_UTF8_LOOP_H

#include "common/path.h"
#include "internal.h"
#include "utf8_input/kernels.h"
#include "utf8_input/targets.h"
#include "utf8_input/utf8_kernel.h"
#include "utf8_input/utf8_reader.h"

namespace vok::utf8_input {

// The output unit of the code point u (legal, as the reader delivers it),
// or Map::kNoCode; `count_first` tells a character without code that is
// counted before its '?' is written.
template <class Map>
uint32_t unit_of(uint32_t u, bool &count_first) {
  count_first = false;
  if (u >= 0x10000) return Map::kNoCode;
  const uint16_t e = ucs2_to_euc16(static_cast<uint16_t>(u));
  if (e == 0xFFFF) {
    count_first = true;
    return Map::kNoCode;
  }
  return Map::from_euc16(e);
}

// Converts the character u of `length` bytes, which lie just before *in,
// at the working output cursors. False with errno set when it cannot be
// output.
template <class Map>
bool convert_character(uint32_t u, size_t length, unsigned char **in,
                       unsigned char *&out, size_t &outleft, icv_state *cd) {
  bool count_first;
  const uint32_t v = unit_of<Map>(u, count_first);
  if (v != Map::kNoCode) return write_unit(out, outleft, v);
  if ((cd->behavior & CONV_NON_IDENTICAL_MASK) != 0) {
    return with_room<kScratchSize>(
               out, outleft, [&](unsigned char **o, size_t *ol) {
                 return __icv_non_identical(in, o, ol, cd,
                                            static_cast<int>(length));
               }) != -1;
  }
  if (count_first) ++cd->irreversible_count;
  if (!write_unit(out, outleft, kQuestionMark)) return false;
  if (!count_first) ++cd->irreversible_count;
  return true;
}

// _icv_iconv of the module, taking `path` through runs of ordinary
// characters.
template <class Map>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, Path path) {
  if (end_of_input(cd, inbuf)) return 0;
  LoopCall c(inbuf, inbytesleft, outbuf, outbytesleft);
  const auto done = [cd]() {
    return static_cast<size_t>(cd->irreversible_count);
  };
  if (c.inleft == 0) return done();

  const Kernel kernel = kernel_for<Map>(path);
  const Flags flags{
      (cd->behavior & CONV_NON_IDENTICAL_MASK) != 0,
      stops_at_nul(cd),
      (cd->behavior & CONV_RESTORE_HEX_MASK) != 0,
  };

  for (;;) {
    if (kernel != nullptr && c.outleft >= kUnit) {
      uint64_t questions = 0;
      const Run run =
          kernel(c.in, c.inleft, c.out, c.outleft / kUnit, flags, questions);
      if (run.consumed > 0) {
        cd->irreversible_count += questions;
        c.in += run.consumed;
        c.inleft -= run.consumed;
        c.out += run.units * kUnit;
        c.outleft -= run.units * kUnit;
        c.commit();
        if (c.inleft == 0) return done();
      }
    }

    // One character by the reader.
    const ReaderStep step = reader_step<kScratchSize>(
        c, cd, flags.stop_at_nul, read_utf8,
        [cd](uint32_t u, size_t length, unsigned char **in, unsigned char *&out,
             size_t &outleft) {
          return convert_character<Map>(u, length, in, out, outleft, cd);
        });
    if (step == ReaderStep::kFailed) return static_cast<size_t>(-1);
    // The NUL ends a string conversion; it stays unconsumed.
    if (step == ReaderStep::kNul) return done();
    if (c.inleft == 0) return done();
  }
}

}  // namespace vok::utf8_input

#endif  // VOK_UTF8_INPUT_UTF8_LOOP_H
