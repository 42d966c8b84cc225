// The conversion loop: EUC wide characters in, UTF-8 out.
//
// The loop is the one shared by the wide-character to UTF-8 modules
// (unicode/wchar_to_utf8.h); this module gives it the EUC reader, whose code
// is an euc16 code, and the two-level euc16 table, the inverse of the
// Unicode to euc16 table of the forward modules:
//
//   - 15183 codes decode; the 8 codes that two code points share decode to
//     the JIS character (0x5C to U+005C, 0x7E to U+007E, 0xA1C2 to U+2016,
//     0xA1DD to U+2212, 0xA1F1 to U+00A2, 0xA1F2 to U+00A3, 0xA2CC to
//     U+00AC, 0xA243 to U+00A6);
//   - the other legal codes have no mapping: JIS X 0208 and JIS X 0212 cells
//     without a character, and code set 2 above the half-width katakana
//     (0xE0 to 0xFE);
//   - the single bytes 0x80 to 0xFF of code set 0, which the reader gives as
//     0x1080 to 0x10FF, have no mapping either. They are no EUC-JP
//     character: no code point converts to them, and reading them as C1
//     controls or Latin-1 would make up characters the text never had.
//
// A code without mapping becomes U+FFFD and is counted, or goes to the
// non-identical policy with the unit's four bytes.
#include "internal.h"
#include "tables/euc16_to_ucs2_table.h"
#include "unicode/wchar_to_utf8.h"

namespace {

static_assert(vok::wchar_to_utf8::kNoMapping == 0xFFFF,
              "the table marks codes without mapping with 0xFFFF");

// The code point of an euc16 code that the reader accepted, or kNoMapping.
// Every index entry points to a block, so there is no null to test.
uint16_t decode(uint16_t euc16) {
  return vok::tables::euc16_to_ucs2_index[euc16 >> 8][euc16 & 0xFFu];
}

}  // namespace

extern "C" size_t _icv_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::wchar_to_utf8::convert<__read_eucwchar, decode>(
      static_cast<icv_state *>(handle), inbuf, inbytesleft, outbuf,
      outbytesleft);
}
