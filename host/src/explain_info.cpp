// The module's code behind the --explain view, from the internal library;
// the conversion itself always goes through the loaded module.
#include "explain_info.h"

#include <string.h>

#include "internal.h"
#include "utf8_input/utf8_sequence.h"
#include "vok_pckwchar.h"
#include "wchar/euc_bytes.h"
#include "wchar/eucwchar.h"

// The lookup takes 16 bits, so larger code points are turned away first: cut down, U+10041 would
// be looked up as U+0041. 0xFFFF means no code.
unsigned explain_euc16(unsigned code) {
  if (code > 0xFFFF) return 0xFFFF;
  return _vok_ucs2_to_euc16(static_cast<uint16_t>(code));
}

// The all-ones result becomes -1 explicitly, because a plain cast to a 64-bit long would give
// 4294967295 and pass the callers' tests for a negative value.
long explain_sjis(uint32_t pckwchar) {
  uint32_t sj = vok_pckwchar_to_sjis(pckwchar);
  return sj == 0xFFFFFFFFu ? -1 : static_cast<long>(sj);
}

namespace {

// Runs the form's reader over in[0..n) on a descriptor with the behaviour
// word; the reader's result, the code and the bytes it took.
ssize_t wide_read(wide_form f, const unsigned char *p, size_t n, int behavior,
                  uint16_t *code, size_t *took) {
  // Each call opens its own descriptor, so no reader state passes from one unit to the next.
  auto *cd = static_cast<icv_state *>(_icv_open_attr(behavior, nullptr));
  if (cd == reinterpret_cast<icv_state *>(-1) || cd == nullptr) return -1;
  unsigned char unit[VOK_NOTATION_BYTES];
  // n may be at most VOK_NOTATION_BYTES, the size of unit.
  memcpy(unit, p, n);
  unsigned char *in = unit;
  size_t inleft = n;
  unsigned char out[32];
  unsigned char *op = out;
  size_t outleft = sizeof out;
  ssize_t r = f == wide_form::kPck
                  ? __read_pckwchar(code, &in, &inleft, &op, &outleft, cd)
                  : __read_eucwchar(code, &in, &inleft, &op, &outleft, cd);
  _icv_close(cd);
  *took = n - inleft;
  return r;
}

}  // namespace

bool explain_wide_read(wide_form f, const unsigned char *p, uint16_t *code) {
  size_t took = 0;
  return wide_read(f, p, VOK_UNIT_BYTES, 0, code, &took) == VOK_UNIT_BYTES;
}

// Success is a result of 0 with the whole notation taken; the restored byte lands in wide_read's
// scratch buffer and is dropped. p must have VOK_NOTATION_BYTES readable.
bool explain_wide_notation(wide_form f, const unsigned char *p, int behavior) {
  uint16_t code = 0;
  size_t took = 0;
  return wide_read(f, p, VOK_NOTATION_BYTES, behavior & CONV_RESTORE_HEX_MASK,
                   &code, &took) == 0 &&
         took == VOK_NOTATION_BYTES;
}

utf8_kind explain_utf8(const unsigned char *p, size_t n, uint32_t *code,
                       size_t *length) {
  using vok::utf8_input::Kind;
  const vok::utf8_input::Sequence s = vok::utf8_input::scan_sequence(p, n);
  *code = s.code;
  *length = s.length;
  return s.kind == Kind::kCharacter ? utf8_kind::kChar
         : s.kind == Kind::kIllegal ? utf8_kind::kIllFormed
                                    : utf8_kind::kCut;
}

bool explain_ascii_notation(const unsigned char *p) {
  uint32_t u[VOK_NOTATION_UNITS];
  for (size_t i = 0; i < VOK_NOTATION_UNITS; ++i) u[i] = p[i];
  return vok::notation_byte(u) >= 0;
}

// The result holds the byte count in its top byte and the bytes from the low end up: 0x0200A2A4
// stands for A4 A2. 0, a count of none, means the reader did not accept the unit.
uint32_t explain_euc_bytes(uint32_t eucwchar) {
  const unsigned char unit[VOK_UNIT_BYTES] = {
      static_cast<unsigned char>(eucwchar),
      static_cast<unsigned char>(eucwchar >> 8),
      static_cast<unsigned char>(eucwchar >> 16),
      static_cast<unsigned char>(eucwchar >> 24)};
  uint16_t code = 0;
  if (!explain_wide_read(wide_form::kEuc, unit, &code)) return 0;
  return vok::euc16_to_euc_bytes(code);
}

// Looks at the tag bits alone, so a result does not show that the character exists.
int explain_euc_codeset(uint32_t eucwchar) {
  switch (eucwchar & vok::kEucTagMask) {
    case vok::kEucTagCs1:
      return 1;
    case vok::kEucTagCs2:
      return 2;
    case vok::kEucTagCs3:
      return 3;
    default:
      return 0;
  }
}

// One descriptor serves all reads, so a byte order set by a mark holds for the units after it.
explain_reader::explain_reader()
    : cd_(static_cast<icv_state *>(_icv_open_attr(0, nullptr))) {}

explain_reader::~explain_reader() {
  if (cd_ && cd_ != reinterpret_cast<icv_state *>(-1)) _icv_close(cd_);
}

void explain_reader::reset() { _icv_reset_unicode(cd_); }

explain_reader::kind explain_reader::read(const unsigned char *p,
                                          uint32_t *value) {
  unsigned char unit[VOK_UNIT_BYTES] = {p[0], p[1], p[2], p[3]};
  unsigned char *in = unit;
  size_t inleft = sizeof unit;
  unsigned char out[8];
  unsigned char *op = out;
  size_t outleft = sizeof out;
  uint32_t code = 0;
  // The reader runs before the value is loaded below, so a mark is shown in the order it has just
  // set: 00 00 FE FF gives 0xFEFF when big-endian.
  ssize_t r = read_unicode(&code, &in, &inleft, &op, &outleft, cd_);
  if (r > 0) {
    *value = code;
    return kChar;
  }
  *value = big_endian() ? vok::load_be32(p) : vok::load_le32(p);
  return r == 0 ? kMark : kIllegal;
}

// Looks ahead without running the reader, so its state stays as it was; negative when the units
// are no notation.
int explain_reader::notation(const unsigned char *p) const {
  uint32_t u[VOK_NOTATION_UNITS];
  for (size_t i = 0; i < VOK_NOTATION_UNITS; ++i) {
    const unsigned char *q = p + VOK_UNIT_BYTES * i;
    u[i] = big_endian() ? vok::load_be32(q) : vok::load_le32(q);
  }
  return vok::notation_byte(u);
}

// Any value other than 1 counts as big-endian.
bool explain_reader::big_endian() const { return cd_->little_endian != 1; }
