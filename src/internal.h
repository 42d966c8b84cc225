// What the units of every module share but do not export from the shared
// object: the shared layer's internal helpers, and the routines of the
// rooms (doc/adding-a-module.md) that the shared
// layer, the tests and the host's --explain view reach through a module's
// internal static library. Declarations only: nothing here includes a
// module's room.
#ifndef VOK_INTERNAL_H
#define VOK_INTERNAL_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vok_iconv.h"

#define VOK_LOCAL __attribute__((visibility("hidden")))

extern "C" {

// Shared layer (common/open_reset.cpp): the descriptor reset of every
// module, as _icv_open_attr and the end-of-input call make it: byte order
// as before the first unit (little-endian, no mark seen) and the module's
// replacement character.
VOK_LOCAL void _icv_reset_unicode(icv_state *cd);

// UTF-32 input room (utf32_input/): the UTF-32 reader.
VOK_LOCAL ssize_t read_unicode(uint32_t *code, unsigned char **inbuf,
                               size_t *inbytesleft, unsigned char **outbuf,
                               size_t *outbytesleft, icv_state *cd);

// Shared layer: the UTF-8 writer behind the Unicode-output encoders. It
// writes the whole character or nothing, and counts each U+FFFD written.
VOK_LOCAL ssize_t write_unicode(uint32_t code, unsigned char **outbuf,
                                size_t *outbytesleft, icv_state *cd);

// Wide-character output room (wchar_output/): Unicode (BMP) -> euc16, the
// first mapping step of every wide-character target.
VOK_LOCAL uint16_t _vok_ucs2_to_euc16(uint16_t code);

// PCK target room (pck_target/): the IBM extension search.
VOK_LOCAL uint16_t lookuptbl(uint16_t jis212);

}  // extern "C"

namespace vok {

// The replacement character of the module's output: what its reset puts in
// cd->replacement_char. Defined once by the module's output room, next to
// its hook bindings ('?' for wide characters, U+FFFD for UTF-8).
VOK_LOCAL extern const uint32_t kReplacementChar;

// U+FFFD, the replacement character of Unicode output; the UTF-8 writer
// counts each one it writes.
inline constexpr uint32_t kUnicodeReplacement = 0xFFFD;

// One call of a module's conversion loop: the caller's four cursors and
// their working copies. The loop works on the copies and stores them back
// (commit) after every unit or run it completes, so that between calls and
// after a failure the caller's cursors stand at the first unit not done.
struct LoopCall {
  char **inbuf;
  size_t *inbytesleft;
  char **outbuf;
  size_t *outbytesleft;
  unsigned char *in;
  size_t inleft;
  unsigned char *out;
  size_t outleft;

  LoopCall(char **ib, size_t *il, char **ob, size_t *ol)
      : inbuf(ib),
        inbytesleft(il),
        outbuf(ob),
        outbytesleft(ol),
        in(reinterpret_cast<unsigned char *>(*ib)),
        inleft(*il),
        out(reinterpret_cast<unsigned char *>(*ob)),
        outleft(*ol) {}

  void commit() const {
    *inbuf = reinterpret_cast<char *>(in);
    *inbytesleft = inleft;
    *outbuf = reinterpret_cast<char *>(out);
    *outbytesleft = outleft;
  }
};

// Whether the call is the end-of-input one (a null inbuf or *inbuf), which
// resets the descriptor and writes nothing (no output form of the family
// has a shift state).
inline bool end_of_input(icv_state *cd, char **inbuf) {
  if (inbuf != nullptr && *inbuf != nullptr) return false;
  _icv_reset_unicode(cd);
  return true;
}

// Whether a NUL character ends the conversion (and stays unconsumed):
// string mode without CONV_IGNORE_NULL.
inline bool stops_at_nul(const icv_state *cd) {
  return cd->string_mode == 1 && (cd->behavior & CONV_IGNORE_NULL) == 0;
}

// The six characters of the hex notation of one byte: a two-letter marker,
// two hyphens and two upper-case hexadecimal digits, high digit first.
struct HexNotation {
  unsigned char ch[VOK_NOTATION_UNITS];
};

constexpr unsigned char hex_digit(unsigned v) {
  return static_cast<unsigned char>(v < 10 ? '0' + v : 'A' + (v - 10));
}

constexpr HexNotation hex_notation(unsigned char byte, bool non_identical) {
  return HexNotation{{static_cast<unsigned char>(non_identical ? 'N' : 'I'),
                      static_cast<unsigned char>(non_identical ? 'I' : 'L'),
                      '-', '-', hex_digit(byte >> 4u), hex_digit(byte & 0xFu)}};
}

// The marker rule of the wide-character, byte and UTF-8 encoders: "IL"
// unless the flag has a bit other than HEX_CONTINUATION.
constexpr bool flag_is_non_identical(int flag) {
  return (flag & ~HEX_CONTINUATION) != 0;
}

// What every hex encoder does before it writes its own notation: repeat, in
// hex, an escape sequence that the descriptor's history shows just before
// the reported byte (unless the flag continues a run), then make sure the
// notation's own `bytes` fit. Works on the encoder's working copies; false
// (errno E2BIG) means nothing may be stored.
inline bool begin_hex_notation(unsigned char **inbuf, unsigned char *&out,
                               size_t &outleft, icv_state *cd, int flag,
                               size_t bytes) {
  if (cd->esc_history != nullptr && (flag & HEX_CONTINUATION) == 0) {
    unsigned char *in = *inbuf;
    if (__next_of_esc_seq(&in, &out, &outleft, cd, flag) == -1) return false;
  }
  // Testing the room before anything is written keeps a notation that does
  // not fit out of the buffer.
  if (outleft < bytes) {
    errno = E2BIG;
    return false;
  }
  return true;
}

// Runs f(&out, &outleft) so that a failing writer leaves the caller's
// buffer untouched. With at least kScratch bytes of room (the most the
// caller's policies can write for one unit) f writes in place and cannot
// fail for lack of room; with less, it writes into a scratch buffer offered
// with exactly the same room, and what it wrote is copied out only when it
// succeeded.
template <size_t kScratch, class F>
ssize_t with_room(unsigned char *&out, size_t &outleft, F &&f) {
  if (outleft >= kScratch) return f(&out, &outleft);
  unsigned char scratch[kScratch];
  unsigned char *s = scratch;
  size_t sleft = outleft;
  const ssize_t r = f(&s, &sleft);
  if (r != -1) {
    const size_t used = static_cast<size_t>(s - scratch);
    if (used > 0) std::memcpy(out, scratch, used);
    out += used;
    outleft = sleft;
  }
  return r;
}

// Value of an upper-case hexadecimal digit, or -1 for anything else.
constexpr int hex_value(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// A 32-bit value stored least significant byte first, at any alignment.
constexpr uint32_t load_le32(const unsigned char *p) {
  return vok_load_le32(p);
}
constexpr uint32_t load_be32(const unsigned char *p) {
  return static_cast<uint32_t>(p[3]) | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[0]) << 24;
}
inline void store_le32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The whole of a hex encoder whose characters are kWidth bytes each, least
// significant first (1 for bytes and for UTF-8, whose six characters are
// ASCII; VOK_UNIT_BYTES for wide characters): begin_hex_notation, then the
// six characters of the notation of `byte`; the output cursors stored on
// success.
template <size_t kWidth>
ssize_t write_hex_notation(unsigned char byte, unsigned char **inbuf,
                           unsigned char **outbuf, size_t *outbytesleft,
                           icv_state *cd, int flag) {
  constexpr size_t kBytes = VOK_NOTATION_UNITS * kWidth;
  unsigned char *out = *outbuf;
  size_t outleft = *outbytesleft;
  if (!begin_hex_notation(inbuf, out, outleft, cd, flag, kBytes)) return -1;
  const HexNotation n = hex_notation(byte, flag_is_non_identical(flag));
  for (unsigned char c : n.ch) {
    if constexpr (kWidth == 1) {
      *out = c;
    } else {
      static_assert(kWidth == VOK_UNIT_BYTES);
      store_le32(out, c);
    }
    out += kWidth;
  }
  *outbuf = out;
  *outbytesleft = outleft - kBytes;
  return 0;
}

// What every reader of four-byte units does with fewer than VOK_UNIT_BYTES
// bytes left: without CONV_REPLACE_INVALID they stay in the input until the
// caller brings the rest (-1, EINVAL); with it they are passed over and
// replaced through __icv_invalid (0, the cursors stored; -1 when the
// replacement does not fit).
inline ssize_t incomplete_unit(unsigned char **inbuf, size_t *inbytesleft,
                               unsigned char **outbuf, size_t *outbytesleft,
                               icv_state *cd) {
  if ((cd->behavior & CONV_REPLACE_INVALID) == 0) {
    errno = EINVAL;
    return -1;
  }
  unsigned char *in = *inbuf + *inbytesleft;
  unsigned char *out = *outbuf;
  size_t outleft = *outbytesleft;
  if (__icv_invalid(&in, &out, &outleft, cd) == -1) return -1;
  *inbuf = in;
  *inbytesleft = 0;
  *outbuf = out;
  *outbytesleft = outleft;
  return 0;
}

// Values that are not valid UTF-32: the byte-swapped mark 0xFFFE0000,
// U+FFFE, U+FFFF, anything above U+10FFFF and the surrogates.
constexpr bool utf32_illegal(uint32_t v) {
  return v == 0xFFFE0000u || v == 0xFFFEu || v == 0xFFFFu || v > 0x10FFFFu ||
         (v >= 0xD800u && v <= 0xDFFFu);
}

// Which notation, if any, six decoded units spell: the byte it names, or -1.
// The restorers of wide-character and UTF-32 input accept both markers.
constexpr int notation_byte(const uint32_t (&u)[VOK_NOTATION_UNITS]) {
  const bool il = u[0] == 'I' && u[1] == 'L';
  const bool ni = u[0] == 'N' && u[1] == 'I';
  if (!(il || ni) || u[2] != '-' || u[3] != '-') return -1;
  const int hi = hex_value(u[4]);
  const int lo = hex_value(u[5]);
  if (hi < 0 || lo < 0) return -1;
  return hi * 16 + lo;
}

// Restores a hex notation written as six four-byte units, the first of
// which lies just before the input pointer, into the one byte it names: 1
// when restored (the other five units consumed, one byte written), 0 when
// there is none here (nothing changed; also when the five units are not all
// within the input count), -1 with E2BIG when there is no room for the byte.
inline ssize_t restore_hex_units(unsigned char **inbuf, size_t *inbytesleft,
                                 unsigned char **outbuf, size_t *outbytesleft,
                                 bool little_endian) {
  constexpr size_t kRest = VOK_NOTATION_BYTES - VOK_UNIT_BYTES;
  if (*inbytesleft < kRest) return 0;
  const unsigned char *p = *inbuf - VOK_UNIT_BYTES;
  uint32_t u[VOK_NOTATION_UNITS];
  for (size_t i = 0; i < VOK_NOTATION_UNITS; ++i) {
    const unsigned char *q = p + VOK_UNIT_BYTES * i;
    u[i] = little_endian ? load_le32(q) : load_be32(q);
  }
  const int byte = notation_byte(u);
  if (byte < 0) return 0;
  if (*outbytesleft == 0) {
    errno = E2BIG;
    return -1;
  }
  **outbuf = static_cast<unsigned char>(byte);
  *outbuf += 1;
  *outbytesleft -= 1;
  *inbuf += kRest;
  *inbytesleft -= kRest;
  return 1;
}

}  // namespace vok

#endif  // VOK_INTERNAL_H
