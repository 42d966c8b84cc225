// The conversion loop of the modules that read a Japanese locale's bytes
// (PCK, eucJP) and write its wide characters, four bytes each, least
// significant first. A module gives it its byte rule, a ByteRule: what the
// bytes at the input pointer make (a character and its wide character, an
// illegal sequence, or a character cut off by the end of the buffer); the
// rest is the same for both locales:
//
//   - an illegal sequence of n bytes goes to the illegal-input policy with
//     n (one notation or replacement per byte), or fails with EILSEQ; the
//     byte after it is read afresh;
//   - a character cut off by the end of the buffer fails with EINVAL and
//     stays in the input, or under CONV_REPLACE_INVALID becomes one
//     replacement character with the rest of the buffer consumed;
//   - under a restore bit a byte 'I' or 'N' with at least five more bytes in
//     the buffer may begin a hex notation, which __restore_hex_ascii turns
//     back into the one byte it names;
//   - in string mode a NUL ends the conversion and stays unconsumed.
//
// Runs of ordinary characters (legal, not a possible notation start under a
// restore bit, not a NUL that ends a string, with room for the wide
// character) take a fast path, ASCII eight bytes at a time and the others
// through the module's step, a form of its byte rule without branches on
// the character's length, without the per-character calls; the first
// character that needs more goes the character-by-character way. The
// caller's cursors are stored after every character or run, so the results
// are the same either way.
#ifndef VOK_BYTE_INPUT_BYTE_LOOP_H
#define VOK_BYTE_INPUT_BYTE_LOOP_H

#include <cerrno>
#include <cstring>

#include "common/path.h"
#include "common/run_kernel.h"
#include "internal.h"
#include "wchar_output/wchar_output.h"

namespace vok::byte_input {

inline constexpr size_t kUnit = VOK_UNIT_BYTES;
// Most that the policies write for one step: an illegal sequence of two
// bytes (the longest the byte rules report), a notation of six wide
// characters for each.
inline constexpr size_t kScratchSize = 2 * VOK_NOTATION_BYTES;

// What a module's byte rule finds at the input pointer.
struct ByteChar {
  enum Kind : uint8_t { kCharacter, kIllegal, kIncomplete };
  Kind kind;
  uint8_t len;    // bytes of the character, or of the illegal sequence
  uint32_t wide;  // the wide character of a kCharacter
};

// The byte rule of a locale, over the n >= 1 bytes at p.
using ByteRule = ByteChar (*)(const unsigned char *p, size_t n);

// Reads one character at the cursors: the bytes taken, with *wide set, or
// 0 after progress without a character (an illegal sequence or a cut tail
// handled by policy, a restored notation), or -1 with errno set (EILSEQ,
// EINVAL, E2BIG) and nothing stored. Works on copies of the four cursors.
template <ByteRule Rule>
ssize_t read_char(uint32_t *wide, unsigned char **inbuf, size_t *inbytesleft,
                  unsigned char **outbuf, size_t *outbytesleft, icv_state *cd) {
  unsigned char *in = *inbuf;
  const size_t n = *inbytesleft;
  size_t inleft = n;
  unsigned char *out = *outbuf;
  size_t outleft = *outbytesleft;
  const uint32_t behavior = cd->behavior;
  const ByteChar c = Rule(in, n);

  switch (c.kind) {
    case ByteChar::kIncomplete:
      // The rest of the character may come with the next buffer.
      if ((behavior & CONV_REPLACE_INVALID) == 0) {
        errno = EINVAL;
        return -1;
      }
      in += n;
      inleft = 0;
      if (__icv_invalid(&in, &out, &outleft, cd) == -1) return -1;
      break;
    case ByteChar::kIllegal:
      // errno stays EILSEQ even when a policy then handles the bytes.
      errno = EILSEQ;
      if ((behavior & CONV_ILLEGAL_POLICY_MASK) == 0) return -1;
      in += c.len;
      inleft -= c.len;
      if (__icv_illegal(&in, &inleft, &out, &outleft, cd, c.len) == -1) {
        return -1;
      }
      break;
    case ByteChar::kCharacter:
      in += c.len;
      inleft -= c.len;
      if ((behavior & CONV_RESTORE_HEX_MASK) != 0 && n >= VOK_NOTATION_UNITS &&
          vok_may_start_notation(c.wide)) {
        const ssize_t r = __restore_hex_ascii(&in, &inleft, &out, &outleft, cd);
        if (r == -1) return -1;
        if (r == 1) break;
      }
      *wide = c.wide;
      *inbuf = in;
      *inbytesleft = inleft;
      return c.len;
  }
  *inbuf = in;
  *inbytesleft = inleft;
  *outbuf = out;
  *outbytesleft = outleft;
  return 0;
}

// Whether any of eight bytes equals b (every byte below 0x80).
inline bool has_byte(uint64_t w, uint8_t b) {
  const uint64_t x = w ^ (0x0101010101010101ull * b);
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// Whether the fast path must leave eight ASCII bytes to the character path.
inline bool special_ascii(uint64_t w, bool restore, bool stop_at_nul) {
  return (restore && (has_byte(w, 'I') || has_byte(w, 'N'))) ||
         (stop_at_nul && has_byte(w, 0));
}

inline bool special_char(uint32_t wide, bool restore, bool stop_at_nul) {
  return (restore && vok_may_start_notation(wide)) ||
         (stop_at_nul && wide == 0);
}

// A module's step for the fast path, at a character of which at least
// kLookahead bytes are readable: its wide character and length, or a
// length of 0 when the character path must take it. Each module ties its
// step at compile time to its byte rule (steps_follow_rule below).
struct Step {
  uint32_t wide;
  uint32_t len;
};
using FastStep = Step (*)(const unsigned char *p);
inline constexpr size_t kLookahead = 3;  // the longest character

// Whether a step gives what the rule gives at the kLookahead bytes at p,
// or leaves the character to the character path.
template <ByteRule Rule, FastStep StepAt>
constexpr bool step_follows_rule(const unsigned char *p) {
  const Step s = StepAt(p);
  if (s.len == 0) return true;
  const ByteChar c = Rule(p, kLookahead);
  return c.kind == ByteChar::kCharacter && c.len == s.len && c.wide == s.wide;
}

// Every first byte, with every second byte at which a byte class of either
// locale begins or ends, and a third byte that continues a character or
// one that does not (every second byte would pass a compiler's limit on
// compile-time work; the tests compare the two paths on any input).
template <ByteRule Rule, FastStep StepAt>
constexpr bool steps_follow_rule(unsigned char third) {
  constexpr unsigned char kSeconds[] = {
      0x00, 0x20, 0x3F, 0x40, 0x41, 0x7E, 0x7F, 0x80, 0x81, 0x8D, 0x8E, 0x8F,
      0x90, 0x9F, 0xA0, 0xA1, 0xA2, 0xDF, 0xE0, 0xFC, 0xFD, 0xFE, 0xFF};
  for (uint32_t b0 = 0; b0 <= 0xFF; ++b0) {
    for (unsigned char b1 : kSeconds) {
      const unsigned char p[kLookahead] = {static_cast<unsigned char>(b0), b1,
                                           third};
      if (!step_follows_rule<Rule, StepAt>(p)) return false;
    }
  }
  return true;
}

// Converts the characters that start before `end` by the step (at least
// kLookahead bytes readable from each, room for each), moving the cursors
// over them; false at the first one the step leaves to the character path
// or that Specials makes stop the kernel (a NUL, a notation start).
template <FastStep StepAt, bool Specials>
inline bool step_until(const unsigned char *end, unsigned char *&in,
                       size_t &inleft, unsigned char *&out, size_t &outleft,
                       bool restore, bool stop_at_nul) {
  while (in < end) {
    const Step st = StepAt(in);
    if (st.len == 0 ||
        (Specials && special_char(st.wide, restore, stop_at_nul))) {
      return false;
    }
    store_le32(out, st.wide);
    in += st.len;
    inleft -= st.len;
    out += kUnit;
    outleft -= kUnit;
  }
  return true;
}

// The portable kernel: converts the run of ordinary characters at the
// cursors and moves them over it; stops before the first character that
// needs the character path, or whose wide character does not fit.
// Specials: a NUL or a notation may stop it.
template <ByteRule Rule, FastStep StepAt, bool Specials>
void fast_run_with(unsigned char *&in_ref, size_t &inleft_ref,
                   unsigned char *&out_ref, size_t &outleft_ref, bool restore,
                   bool stop_at_nul) {
  // Local copies, so that the loop keeps them in registers.
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  constexpr size_t kChunk = 8;
  for (;;) {
    // ASCII eight bytes at a time.
    while (inleft >= kChunk && outleft >= kChunk * kUnit) {
      uint64_t w;
      std::memcpy(&w, in, kChunk);
      if ((w & 0x8080808080808080ull) != 0 ||
          (Specials && special_ascii(w, restore, stop_at_nul))) {
        break;
      }
      for (size_t k = 0; k < kChunk; ++k) store_le32(out + k * kUnit, in[k]);
      in += kChunk;
      inleft -= kChunk;
      out += kChunk * kUnit;
      outleft -= kChunk * kUnit;
    }
    // Up to a chunk's worth of characters by the module's step, then back
    // to the ASCII test.
    size_t k = 0;
    bool stop = false;
    for (; k < kChunk && inleft >= kLookahead && outleft >= kUnit; ++k) {
      const Step st = StepAt(in);
      if (st.len == 0 ||
          (Specials && special_char(st.wide, restore, stop_at_nul))) {
        stop = true;
        break;
      }
      store_le32(out, st.wide);
      in += st.len;
      inleft -= st.len;
      out += kUnit;
      outleft -= kUnit;
    }
    if (stop) break;
    if (k == kChunk) continue;
    // The last bytes of the buffer, by the rule itself.
    while (inleft > 0 && outleft >= kUnit) {
      const ByteChar c = Rule(in, inleft);
      if (c.kind != ByteChar::kCharacter ||
          (Specials && special_char(c.wide, restore, stop_at_nul))) {
        break;
      }
      store_le32(out, c.wide);
      in += c.len;
      inleft -= c.len;
      out += kUnit;
      outleft -= kUnit;
    }
    break;
  }
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
}

template <ByteRule Rule, FastStep StepAt>
void fast_run(unsigned char *&in, size_t &inleft, unsigned char *&out,
              size_t &outleft, const RunFlags &flags) {
  if (flags.restore_hex || flags.stop_at_nul) {
    fast_run_with<Rule, StepAt, true>(in, inleft, out, outleft,
                                      flags.restore_hex, flags.stop_at_nul);
  } else {
    fast_run_with<Rule, StepAt, false>(in, inleft, out, outleft, false, false);
  }
}

// The body of _icv_iconv, taking `path` through runs of ordinary
// characters: KernelFor(path) is the module's kernel for the path, or null
// for the character-by-character path, which the tests compare against.
// The caller's cursors are stored after every character or run, so after
// a failure they stand at the start of the character that failed.
template <ByteRule Rule, RunKernel (*KernelFor)(Path)>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, Path path) {
  auto kernel_for = [path](size_t /*inleft*/) { return KernelFor(path); };
  auto step = [cd](LoopCall &c, bool stop_at_nul) {
    uint32_t wide = 0;
    const ssize_t r = with_room<kScratchSize>(
        c.out, c.outleft, [&](unsigned char **o, size_t *ol) {
          return read_char<Rule>(&wide, &c.in, &c.inleft, o, ol, cd);
        });
    if (r == -1) return Stepped::kFailed;
    if (r == 0) return Stepped::kDone;
    // In string mode a NUL ends the string and stays unconsumed.
    if (wide == 0 && stop_at_nul) return Stepped::kEndOfString;
    return wchar_output::write_unit(c.out, c.outleft, wide) ? Stepped::kDone
                                                            : Stepped::kFailed;
  };
  return run_loop(cd, inbuf, inbytesleft, outbuf, outbytesleft, kernel_for,
                  step);
}

// The kernel choice of a module whose only kernel is the portable one.
template <ByteRule Rule, FastStep StepAt>
constexpr RunKernel portable_kernel_for(Path path) {
  return portable_kernel<RunKernel, fast_run<Rule, StepAt>>(path);
}

}  // namespace vok::byte_input

#endif  // VOK_BYTE_INPUT_BYTE_LOOP_H
