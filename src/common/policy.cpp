// Policy dispatch for illegal, non-identical and incomplete input, and the
// escape-sequence history that lets a hex encoder repeat, in hex, the
// ISO-2022-JP escape sequence that came just before a reported byte.
//
// Every routine works on copies of the caller's cursors and stores them only
// when it succeeds, so after -1 the caller sees nothing of a partial write.
#include <cerrno>
#include <cstring>

#include "internal.h"

namespace {

// Escape sequences, consulted in this order; the first match wins.
struct EscSeq {
  unsigned char bytes[8];
  int len;
};
constexpr EscSeq kEscSequences[12] = {
    {{0x1B, 0x28, 0x42}, 3},                          // ESC ( B
    {{0x1B, 0x28, 0x49}, 3},                          // ESC ( I
    {{0x1B, 0x28, 0x4A}, 3},                          // ESC ( J
    {{0x1B, 0x24, 0x40}, 3},                          // ESC $ @
    {{0x1B, 0x24, 0x42}, 3},                          // ESC $ B
    {{0x1B, 0x24, 0x28, 0x42}, 4},                    // ESC $ ( B
    {{0x1B, 0x24, 0x28, 0x44}, 4},                    // ESC $ ( D
    {{0x1B, 0x26, 0x40, 0x1B, 0x24, 0x42}, 6},        // ESC & @ ESC $ B
    {{0x1B, 0x26, 0x40, 0x1B, 0x24, 0x28, 0x42}, 7},  // ESC & @ ESC $ ( B
    {{0x1B, 0x24, 0x28, 0x4F}, 4},                    // ESC $ ( O
    {{0x1B, 0x24, 0x28, 0x50}, 4},                    // ESC $ ( P
    {{0x1B, 0x24, 0x28, 0x51}, 4},                    // ESC $ ( Q
};

// Flag of the first hex notation of a non-identical character, and of the
// later ones of the same character.
constexpr int kNonIdenticalFirst = 1;
constexpr int kNonIdenticalNext = 1 | HEX_CONTINUATION;

}  // namespace

extern "C" {

ssize_t __icv_illegal(unsigned char **inbuf, size_t *inbytesleft,
                      unsigned char **outbuf, size_t *outbytesleft,
                      icv_state *cd, int n) {
  unsigned char *in = *inbuf;
  size_t inleft = *inbytesleft;
  unsigned char *out = *outbuf;
  size_t outleft = *outbytesleft;
  const uint32_t behavior = cd->behavior;

  if (n <= 0 || (behavior & CONV_ILLEGAL_DISCARD) != 0) return 0;

  // Every write is made, and the call fails if any of them failed: a later
  // write that fits must not hide an earlier one that did not.
  bool failed = false;
  if ((behavior & CONV_ILLEGAL_REPLACE_HEX) != 0) {
    for (int i = n; i > 0; --i) {
      if (__replace_hex(in[-i], &in, &out, &outleft, cd, 0) == -1) {
        failed = true;
      }
    }
  } else if ((behavior & CONV_REPLACE_INVALID) != 0) {
    for (int i = 0; i < n; ++i) {
      if (__replace_invalid(&in, &out, &outleft, cd) == -1) failed = true;
    }
  } else {
    return 0;
  }
  if (failed) return -1;
  *inbuf = in;
  *inbytesleft = inleft;
  *outbuf = out;
  *outbytesleft = outleft;
  return 0;
}

ssize_t __icv_non_identical(unsigned char **inbuf, unsigned char **outbuf,
                            size_t *outbytesleft, icv_state *cd, int n) {
  // Counted on every call, whatever the policy and whether or not the write
  // then fits.
  ++cd->irreversible_count;
  const uint32_t behavior = cd->behavior;
  if ((behavior & CONV_NON_IDENTICAL_DISCARD) != 0) return 0;
  if ((behavior & CONV_NON_IDENTICAL_REPLACE_HEX) == 0 || n <= 0) return 0;

  unsigned char *in = *inbuf;
  unsigned char *out = *outbuf;
  size_t outleft = *outbytesleft;
  bool failed = false;
  for (int i = n; i > 0; --i) {
    const int flag = i == n ? kNonIdenticalFirst : kNonIdenticalNext;
    if (__replace_hex(in[-i], &in, &out, &outleft, cd, flag) == -1) {
      failed = true;
    }
  }
  if (failed) return -1;
  *outbuf = out;
  *outbytesleft = outleft;
  return 0;
}

ssize_t __icv_invalid(unsigned char **inbuf, unsigned char **outbuf,
                      size_t *outbytesleft, icv_state *cd) {
  return __replace_invalid(inbuf, outbuf, outbytesleft, cd);
}

void __clearbuf(esc_history_buf *hist) {
  std::memset(hist->buf, 0, sizeof hist->buf);
  hist->count = 0;
}

void __putbuf(esc_history_buf *hist, unsigned char byte) {
  constexpr int kSize = static_cast<int>(sizeof hist->buf);
  // A count outside 0..8 can only come from a damaged record; it is taken as
  // empty (negative) or full (above 8) so that no byte lands outside it.
  if (hist->count < 0) hist->count = 0;
  if (hist->count < kSize) {
    hist->buf[hist->count] = byte;
    ++hist->count;
    return;
  }
  std::memmove(hist->buf, hist->buf + 1, kSize - 1);
  hist->buf[kSize - 1] = byte;
  hist->count = kSize;
}

int __cmpbuf(esc_history_buf *hist, const unsigned char *seq, int len) {
  const int count = hist->count;
  const int start = count - 1 - len;
  if (start < 0) return start;
  // Only the bytes just before the most recent one take part; a damaged
  // count or length that would reach outside the record never matches.
  if (len < 0 || count > static_cast<int>(sizeof hist->buf)) return 1;
  return std::memcmp(hist->buf + start, seq, static_cast<size_t>(len));
}

ssize_t __next_of_esc_seq(unsigned char **inbuf, unsigned char **outbuf,
                          size_t *outbytesleft, icv_state *cd, int flag) {
  esc_history_buf *hist = cd->esc_history;
  if (hist == nullptr) return 0;
  for (const EscSeq &seq : kEscSequences) {
    if (__cmpbuf(hist, seq.bytes, seq.len) != 0) continue;
    for (int i = 0; i < seq.len; ++i) {
      if (__replace_hex(seq.bytes[i], inbuf, outbuf, outbytesleft, cd,
                        flag | HEX_CONTINUATION) == -1) {
        return -1;
      }
    }
    return 0;
  }
  return 0;
}

}  // extern "C"
