// The UTF-32 reader: takes the next four-byte unit, settles the byte order
// on the first unit after a reset, rejects illegal values or hands them to
// the illegal-input policy, deals with an incomplete tail, and restores hex
// notation found in the input.
#include <cerrno>

#include "internal.h"
#include "utf32_input/byte_order_mark.h"

namespace {

constexpr size_t kUnit = VOK_UNIT_BYTES;

inline uint32_t load_unit(const unsigned char *p, const icv_state *cd) {
  return cd->little_endian == 1 ? vok::load_le32(p) : vok::load_be32(p);
}

}  // namespace

extern "C" {

ssize_t read_unicode(uint32_t *code, unsigned char **inbuf, size_t *inbytesleft,
                     unsigned char **outbuf, size_t *outbytesleft,
                     icv_state *cd) {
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

  if (n < kUnit) {
    return vok::incomplete_unit(inbuf, inbytesleft, outbuf, outbytesleft, cd);
  }

  in += kUnit;
  size_t inleft = n - kUnit;

  if (cd->bom_checked == 0) {
    cd->bom_checked = 1;
    const int mark = vok::utf32_input::byte_order_mark(in - kUnit);
    if (mark != vok::utf32_input::kNoMark) {
      cd->little_endian = static_cast<uint32_t>(mark);
      store(inleft);
      return 0;
    }
  }

  const uint32_t v = load_unit(in - kUnit, cd);
  if (vok::utf32_illegal(v)) {
    errno = EILSEQ;
    if ((behavior & CONV_ILLEGAL_POLICY_MASK) == 0) return -1;
    if (__icv_illegal(&in, &inleft, &out, &outleft, cd,
                      static_cast<int>(kUnit)) == -1) {
      return -1;
    }
    store(inleft);
    return 0;
  }

  if ((behavior & CONV_RESTORE_HEX_MASK) != 0 && n >= VOK_NOTATION_BYTES &&
      vok_may_start_notation(v)) {
    const ssize_t r = __restore_hex_ucs(&in, &inleft, &out, &outleft, cd);
    if (r == -1) return -1;
    if (r == 1) {
      store(inleft);
      return 0;
    }
  }

  *code = v;
  store(inleft);
  return static_cast<ssize_t>(kUnit);
}

}  // extern "C"
