// The conversion loop of the modules that read UTF-8 and write 32-bit wide
// characters, one per character, least significant byte first. A module
// instantiates it with its target's Map (utf8_input/targets.h) and the
// kernel choice of utf8_input/kernels.h.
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

#include "internal.h"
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

// _icv_iconv of the module, with `kernel` (null: none) taken through runs
// of ordinary characters.
template <class Map>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, Kernel kernel) {
  if (inbuf == nullptr || *inbuf == nullptr) {
    _icv_reset_unicode(cd);
    cd->replacement_char = '?';
    return 0;
  }
  auto *in = reinterpret_cast<unsigned char *>(*inbuf);
  size_t inleft = *inbytesleft;
  auto *out = reinterpret_cast<unsigned char *>(*outbuf);
  size_t outleft = *outbytesleft;
  const auto done = [cd]() {
    return static_cast<size_t>(cd->irreversible_count);
  };
  if (inleft == 0) return done();

  const uint32_t behavior = cd->behavior;
  const Flags flags{
      (behavior & CONV_NON_IDENTICAL_MASK) != 0,
      cd->string_mode == 1 && (behavior & CONV_IGNORE_NULL) == 0,
      (behavior & CONV_RESTORE_HEX_MASK) != 0,
  };
  auto commit = [&](unsigned char *i, size_t il, unsigned char *o, size_t ol) {
    in = i;
    inleft = il;
    out = o;
    outleft = ol;
    *inbuf = reinterpret_cast<char *>(in);
    *inbytesleft = inleft;
    *outbuf = reinterpret_cast<char *>(out);
    *outbytesleft = outleft;
  };

  for (;;) {
    if (kernel != nullptr && outleft >= kUnit) {
      uint64_t questions = 0;
      const Run run =
          kernel(in, inleft, out, outleft / kUnit, flags, questions);
      if (run.consumed > 0) {
        cd->irreversible_count += questions;
        commit(in + run.consumed, inleft - run.consumed,
               out + run.units * kUnit, outleft - run.units * kUnit);
        if (inleft == 0) return done();
      }
    }

    // One character by the reader, on working copies of the cursors.
    unsigned char *rin = in;
    size_t rinleft = inleft;
    unsigned char *rout = out;
    size_t routleft = outleft;
    uint32_t u = 0;
    const ssize_t r = with_room<kScratchSize>(
        rout, routleft, [&](unsigned char **o, size_t *ol) {
          return read_utf8(&u, &rin, &rinleft, o, ol, cd);
        });
    if (r == -1) return static_cast<size_t>(-1);
    if (r > 0) {
      // The NUL ends a string conversion; it stays unconsumed.
      if (u == 0 && flags.stop_at_nul) return done();
      if (!convert_character<Map>(u, static_cast<size_t>(r), &rin, rout,
                                  routleft, cd)) {
        return static_cast<size_t>(-1);
      }
    }
    commit(rin, rinleft, rout, routleft);
    if (inleft == 0) return done();
  }
}

}  // namespace vok::utf8_input

#endif  // VOK_UTF8_INPUT_UTF8_LOOP_H
