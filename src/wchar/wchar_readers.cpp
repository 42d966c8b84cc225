// Readers of EUC and PCK wide-character input. Input units are four bytes,
// least significant first, at any alignment. Illegal units, an incomplete tail
// and hex notation go through the policy layer the same way as in the UTF-32
// reader.
#include <cerrno>

#include "internal.h"
#include "wchar/euc_unit.h"
#include "wchar/pck_unit.h"

namespace {

constexpr size_t kWide = VOK_UNIT_BYTES;
constexpr int kIllegal = -1;

// The euc16 code of an EUC wide character, or kIllegal.
constexpr int decode_euc(uint32_t unit) { return vok::euc_unit_to_euc16(unit); }
static_assert(vok::kEucIllegal == kIllegal);

// The Shift_JIS code of a PCK wide character, or kIllegal.
constexpr int decode_pck(uint32_t unit) { return vok::pck_unit_to_sjis(unit); }
static_assert(vok::kPckIllegal == kIllegal);

using Decoder = int (*)(uint32_t);

ssize_t read_wchar(Decoder decode, uint16_t *code, unsigned char **inbuf,
                   size_t *inbytesleft, unsigned char **outbuf,
                   size_t *outbytesleft, icv_state *cd) {
  unsigned char *in = *inbuf;
  const size_t n = *inbytesleft;
  unsigned char *out = *outbuf;
  size_t outleft = *outbytesleft;
  const uint32_t behavior = cd->behavior;

  if (n < kWide) {
    return vok::incomplete_unit(inbuf, inbytesleft, outbuf, outbytesleft, cd);
  }

  const uint32_t unit = vok::load_le32(in);
  in += kWide;
  size_t inleft = n - kWide;
  const int decoded = decode(unit);

  if (decoded == kIllegal) {
    // errno stays EILSEQ even when a policy then handles the unit.
    errno = EILSEQ;
    if ((behavior & CONV_ILLEGAL_POLICY_MASK) == 0) return -1;
    if (__icv_illegal(&in, &inleft, &out, &outleft, cd,
                      static_cast<int>(kWide)) == -1) {
      return -1;
    }
  } else {
    // A whole unit 'I' or 'N' may begin a hex notation; it is looked for
    // only when all six units are in this buffer.
    if ((behavior & CONV_RESTORE_HEX_MASK) != 0 && n >= VOK_NOTATION_BYTES &&
        vok_may_start_notation(unit)) {
      const ssize_t r = __restore_hex_wchar(&in, &inleft, &out, &outleft, cd);
      if (r == -1) return -1;
      if (r == 1) {
        *inbuf = in;
        *inbytesleft = inleft;
        *outbuf = out;
        *outbytesleft = outleft;
        return 0;
      }
    }
    *code = static_cast<uint16_t>(decoded);
    *inbuf = in;
    *inbytesleft = inleft;
    return static_cast<ssize_t>(kWide);
  }
  *inbuf = in;
  *inbytesleft = inleft;
  *outbuf = out;
  *outbytesleft = outleft;
  return 0;
}

}  // namespace

extern "C" {

ssize_t __read_eucwchar(uint16_t *code, unsigned char **inbuf,
                        size_t *inbytesleft, unsigned char **outbuf,
                        size_t *outbytesleft, icv_state *cd) {
  return read_wchar(decode_euc, code, inbuf, inbytesleft, outbuf, outbytesleft,
                    cd);
}

ssize_t __read_pckwchar(uint16_t *code, unsigned char **inbuf,
                        size_t *inbytesleft, unsigned char **outbuf,
                        size_t *outbytesleft, icv_state *cd) {
  return read_wchar(decode_pck, code, inbuf, inbytesleft, outbuf, outbytesleft,
                    cd);
}

}  // extern "C"
