// The conversion loop: PCK wide characters in, UTF-8 out.
//
// The loop is the one shared by the wide-character to UTF-8 modules
// (unicode/wchar_to_utf8.h); this module gives it the PCK reader, whose
// code is a Shift_JIS code, and a lookup that turns that code back into its
// pckwchar and reads the flat pckwchar table.
#include "internal.h"
#include "tables/pckwchar_to_ucs2_table.h"
#include "unicode/wchar_to_utf8.h"
#include "vok_pckwchar.h"

namespace {

static_assert(sizeof vok::tables::pckwchar_to_ucs2 / sizeof(uint16_t) ==
                  VOK_PCKWCHAR_LAST + 1,
              "the table covers every pckwchar value");
static_assert(vok::wchar_to_utf8::kNoMapping == 0xFFFF,
              "the table marks codes without mapping with 0xFFFF");

// The code point of a Shift_JIS code that the reader accepted, or
// kNoMapping.
uint16_t decode(uint16_t sjis) {
  return vok::tables::pckwchar_to_ucs2[vok_sjis_to_pckwchar(sjis)];
}

}  // namespace

extern "C" size_t _icv_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::wchar_to_utf8::convert<__read_pckwchar, decode>(
      handle, inbuf, inbytesleft, outbuf, outbytesleft);
}
