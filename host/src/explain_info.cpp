// The module's code behind the --explain view, from the internal library;
// the conversion itself always goes through the loaded module.
#include "explain_info.h"

#include "internal.h"

unsigned explain_euc16(unsigned code) {
  if (code > 0xFFFF) return 0xFFFF;
  return _vok_ucs2_to_euc16(static_cast<uint16_t>(code));
}

long explain_sjis(uint32_t pckwchar) {
  auto *cd = static_cast<icv_state *>(_icv_open_attr(0, nullptr));
  if (cd == reinterpret_cast<icv_state *>(-1) || cd == nullptr) return -1;
  unsigned char unit[4];
  vok::store_le32(unit, pckwchar);
  unsigned char *in = unit;
  size_t inleft = sizeof unit;
  unsigned char out[8];
  unsigned char *op = out;
  size_t outleft = sizeof out;
  uint16_t code = 0;
  ssize_t r = __read_pckwchar(&code, &in, &inleft, &op, &outleft, cd);
  _icv_close(cd);
  return r > 0 ? static_cast<long>(code) : -1;
}

explain_reader::explain_reader()
    : cd_(static_cast<icv_state *>(_icv_open_attr(0, nullptr))) {}

explain_reader::~explain_reader() {
  if (cd_ && cd_ != reinterpret_cast<icv_state *>(-1)) _icv_close(cd_);
}

void explain_reader::reset() { _icv_reset_unicode(cd_); }

explain_reader::kind explain_reader::read(const unsigned char *p,
                                          uint32_t *value) {
  unsigned char unit[4] = {p[0], p[1], p[2], p[3]};
  unsigned char *in = unit;
  size_t inleft = sizeof unit;
  unsigned char out[8];
  unsigned char *op = out;
  size_t outleft = sizeof out;
  uint32_t code = 0;
  ssize_t r = read_unicode(&code, &in, &inleft, &op, &outleft, cd_);
  if (r > 0) {
    *value = code;
    return kChar;
  }
  *value = big_endian() ? vok::load_be32(p) : vok::load_le32(p);
  return r == 0 ? kMark : kIllegal;
}

int explain_reader::notation(const unsigned char *p) const {
  uint32_t u[6];
  for (size_t i = 0; i < 6; ++i)
    u[i] = big_endian() ? vok::load_be32(p + 4 * i) : vok::load_le32(p + 4 * i);
  return vok::notation_byte(u);
}

bool explain_reader::big_endian() const { return cd_->little_endian != 1; }
