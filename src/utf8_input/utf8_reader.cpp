// The UTF-8 reader: one well-formed sequence becomes its code point; a
// maximal subpart of ill-formed input (and U+FFFE, U+FFFF) is one illegal
// unit of its bytes for the illegal-input policy; a valid prefix cut by the
// end of the buffer stays for the next call or becomes one replacement
// character; hex notation in the input, six ASCII bytes, is restored by the
// byte-stream restorer, which honours each marker's own restore bit.
#include "utf8_input/utf8_reader.h"

#include <cerrno>

#include "utf8_input/utf8_sequence.h"

extern "C" {

ssize_t read_utf8(uint32_t *code, unsigned char **inbuf, size_t *inbytesleft,
                  unsigned char **outbuf, size_t *outbytesleft, icv_state *cd) {
  using vok::utf8_input::Kind;
  unsigned char *in = *inbuf;
  const size_t n = *inbytesleft;
  unsigned char *out = *outbuf;
  size_t outleft = *outbytesleft;
  const uint32_t behavior = cd->behavior;

  auto store = [&](size_t inleft) {
    *inbuf = in;
    *inbytesleft = inleft;
    *outbuf = out;
    *outbytesleft = outleft;
  };

  const vok::utf8_input::Sequence s = vok::utf8_input::scan_sequence(in, n);
  if (s.kind == Kind::kIncomplete) {
    // The bytes stay in the input until the caller brings the rest, unless
    // the caller asked for them to be replaced.
    if ((behavior & CONV_REPLACE_INVALID) == 0) {
      errno = EINVAL;
      return -1;
    }
    in += n;
    if (__icv_invalid(&in, &out, &outleft, cd) == -1) return -1;
    store(0);
    return 0;
  }

  in += s.length;
  const size_t inleft = n - s.length;
  if (s.kind == Kind::kIllegal) {
    errno = EILSEQ;
    if ((behavior & CONV_ILLEGAL_POLICY_MASK) == 0) return -1;
    size_t left = inleft;
    if (__icv_illegal(&in, &left, &out, &outleft, cd,
                      static_cast<int>(s.length)) == -1) {
      return -1;
    }
    store(left);
    return 0;
  }

  if ((behavior & CONV_RESTORE_HEX_MASK) != 0 && n >= VOK_NOTATION_UNITS &&
      vok_may_start_notation(s.code)) {
    size_t left = inleft;
    const ssize_t r = __restore_hex_ascii(&in, &left, &out, &outleft, cd);
    if (r == -1) return -1;
    if (r == 1) {
      store(left);
      return 0;
    }
  }

  *code = s.code;
  store(inleft);
  return static_cast<ssize_t>(s.length);
}

}  // extern "C"
