// PCK wide characters in, PCK bytes out: every unit through
// __read_pckwchar, whose code is the Shift_JIS code (the inverse of the
// arithmetic of vok_pckwchar.h), written as its one or two bytes. Every
// legal unit has its bytes, so nothing is non-identical here; the loop
// (byte_output/wide_loop.h) does the rest.
#include "pck_wchar_to_bytes/conversion.h"

#include "byte_output/wide_loop.h"
#include "internal.h"
#include "wchar/pck_unit.h"

namespace {

// A single byte, or the lead byte then the trail byte, packed.
constexpr uint32_t sjis_bytes(uint32_t sjis) {
  return sjis <= 0xFFu ? 1u << 24 | sjis
                       : 2u << 24 | (sjis & 0xFFu) << 8 | sjis >> 8;
}
static_assert(sjis_bytes(0x82A0) == (2u << 24 | 0xA082u));

}  // namespace

namespace vok {

size_t pck_wchar_to_bytes(icv_state *cd, char **inbuf, size_t *inbytesleft,
                          char **outbuf, size_t *outbytesleft, bool fast) {
  return byte_output::convert<__read_pckwchar, pck_unit_to_sjis, sjis_bytes>(
      cd, inbuf, inbytesleft, outbuf, outbytesleft, fast);
}

}  // namespace vok

extern "C" size_t _icv_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::pck_wchar_to_bytes(static_cast<icv_state *>(handle), inbuf,
                                 inbytesleft, outbuf, outbytesleft, true);
}
