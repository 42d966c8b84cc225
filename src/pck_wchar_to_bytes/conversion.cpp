// PCK wide characters in, PCK bytes out: every unit through
// __read_pckwchar, whose code is the Shift_JIS code (the inverse of the
// arithmetic of vok_pckwchar.h), written as its one or two bytes. Every
// legal unit has its bytes, so nothing is non-identical here; the loop
// (byte_output/wide_loop.h) does the rest.
//
// The fast path looks each unit up in a flat table of the Shift_JIS codes
// of every pckwchar value, built at compile time by the reader's own rule
// for a unit (wchar/pck_unit.h), with one entry past the last value where
// every larger unit is looked up.
#include "pck_wchar_to_bytes/conversion.h"

#include "byte_output/wide_loop.h"
#include "internal.h"
#include "vok_pckwchar.h"
#include "wchar/pck_unit.h"

namespace {

// A single byte, or the lead byte then the trail byte, packed.
constexpr uint32_t sjis_bytes(uint32_t sjis) {
  return sjis <= 0xFFu ? 1u << 24 | sjis
                       : 2u << 24 | (sjis & 0xFFu) << 8 | sjis >> 8;
}
static_assert(sjis_bytes(0x82A0) == (2u << 24 | 0xA082u));

// The fast path's table: for every pckwchar value the bytes of its code in
// output order (a single byte, or the lead byte then the trail byte in bits
// 8-15, which is never 0 in a two-byte code), or kNoCode for an illegal
// unit (0xFF is never a lead byte).
constexpr uint16_t kNoCode = 0xFFFF;

struct CodeTable {
  uint16_t v[VOK_PCKWCHAR_LAST + 2];
};

constexpr CodeTable make_codes() {
  CodeTable t{};
  for (uint32_t w = 0; w <= VOK_PCKWCHAR_LAST + 1; ++w) {
    const int sjis = vok::pck_unit_to_sjis(w);
    t.v[w] =
        sjis == vok::kPckIllegal
            ? kNoCode
            : static_cast<uint16_t>(sjis_bytes(static_cast<uint32_t>(sjis)));
  }
  return t;
}

constexpr CodeTable kCodes = make_codes();
static_assert(kCodes.v[VOK_PCKWCHAR_LAST + 1] == kNoCode);

// The fast path's lookup: the packed bytes of a legal unit, else 0, with
// no branch on the code's length.
constexpr uint32_t fast_entry(uint32_t unit) {
  const uint32_t v =
      kCodes.v[unit <= VOK_PCKWCHAR_LAST ? unit : VOK_PCKWCHAR_LAST + 1];
  const uint32_t len = 1u + (v > 0xFFu);
  return v == kNoCode ? 0 : len << 24 | v;
}

// The tie to the reader: every pckwchar value and the first ones past.
constexpr bool entries_follow_reader() {
  for (uint32_t w = 0; w <= 0x4000; ++w) {
    if (fast_entry(w) !=
        vok::byte_output::entry<vok::pck_unit_to_sjis, sjis_bytes>(w)) {
      return false;
    }
  }
  return fast_entry(0xFFFFFFFFu) == 0;
}
static_assert(entries_follow_reader());

}  // namespace

namespace vok {

size_t pck_wchar_to_bytes(icv_state *cd, char **inbuf, size_t *inbytesleft,
                          char **outbuf, size_t *outbytesleft, bool fast) {
  return byte_output::convert<__read_pckwchar, sjis_bytes, fast_entry, 2>(
      cd, inbuf, inbytesleft, outbuf, outbytesleft, fast);
}

}  // namespace vok

extern "C" size_t _icv_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::pck_wchar_to_bytes(static_cast<icv_state *>(handle), inbuf,
                                 inbytesleft, outbuf, outbytesleft, true);
}
