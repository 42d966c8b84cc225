// The conversion loop: PCK wide characters in, UTF-8 out.
//
// The loop is the one shared by the wide-character to UTF-8 modules
// (unicode/wchar_to_utf8.h); this module gives it the PCK reader, whose
// code is a Shift_JIS code, a lookup that turns that code back into its
// pckwchar and reads the flat pckwchar table, and a fast path.
//
// Runs of ordinary units (legal, with a character, not a possible notation
// start under a restore bit, not a NUL that ends a string, with room for the
// character) take a fast path that looks each unit up in the table
// directly, without the per-unit calls: a compile-time check below ties
// every entry with a character to a unit the reader's own rule
// (wchar/pck_unit.h) accepts. Anything else goes through __read_pckwchar
// and the policies one unit at a time. The results are the same either
// way.
#include <cstring>

#include "internal.h"
#include "pck_to_utf8/conversion.h"
#include "tables/pckwchar_to_ucs2_table.h"
#include "unicode/wchar_to_utf8.h"
#include "vok_pckwchar.h"
#include "wchar/pck_unit.h"  // the reader's rule, for the check below

namespace {

using vok::wchar_to_utf8::kNoMapping;
using vok::wchar_to_utf8::kReplacementCharacter;
using vok::wchar_to_utf8::kUnit;

static_assert(sizeof vok::tables::pckwchar_to_ucs2 / sizeof(uint16_t) ==
                  VOK_PCKWCHAR_LAST + 1,
              "the table covers every pckwchar value");

// The code point of a Shift_JIS code that the reader accepted, or
// kNoMapping.
inline uint16_t decode(uint16_t sjis) {
  return vok::tables::pckwchar_to_ucs2[vok_sjis_to_pckwchar(sjis)];
}

// The table has a character only at values that the reader takes as legal
// units (each of which is its own pckwchar), so the fast path can look a
// unit up directly: an entry other than kNoMapping means a legal unit with
// a character.
constexpr bool table_entries_are_legal_units() {
  for (uint32_t w = 0; w <= VOK_PCKWCHAR_LAST; ++w) {
    const uint16_t u = vok::tables::pckwchar_to_ucs2[w];
    if (u == kNoMapping) continue;
    const int sjis = vok::pck_unit_to_sjis(w);
    if (sjis == vok::kPckIllegal) return false;
    if (vok_sjis_to_pckwchar(static_cast<uint32_t>(sjis)) != w) return false;
    if (u == kReplacementCharacter || (u >= 0xD800u && u <= 0xDFFFu)) {
      return false;
    }
  }
  return true;
}
static_assert(table_entries_are_legal_units(),
              "a table entry at an illegal unit, or U+FFFD or a surrogate");

// The UTF-8 of each table entry, packed for the fast path: the bytes from
// bit 0 up and their number in bits 24 to 31; 0 where the table has no
// character.
constexpr uint32_t packed_utf8(uint16_t u) {
  if (u == kNoMapping) return 0;
  if (u <= 0x7Fu) return 1u << 24 | u;
  if (u <= 0x7FFu) {
    return 2u << 24 | (0x80u | (u & 0x3Fu)) << 8 | (0xC0u | (u >> 6));
  }
  return 3u << 24 | (0x80u | (u & 0x3Fu)) << 16 |
         (0x80u | ((u >> 6) & 0x3Fu)) << 8 | (0xE0u | (u >> 12));
}

struct PackedTable {
  uint32_t v[VOK_PCKWCHAR_LAST + 1];
};

constexpr PackedTable make_packed() {
  PackedTable t{};
  for (uint32_t w = 0; w <= VOK_PCKWCHAR_LAST; ++w) {
    t.v[w] = packed_utf8(vok::tables::pckwchar_to_ucs2[w]);
  }
  return t;
}

constexpr PackedTable kPacked = make_packed();

// Units per block of the fast path, and the most UTF-8 they can make.
constexpr size_t kBlock = 16;
constexpr size_t kBlockOut = 3 * kBlock;

// Converts the run of ordinary units at the cursors and moves them over it;
// stops before the first unit that needs the reader or a policy, or whose
// character does not fit.
void fast_run(unsigned char *&in_ref, size_t &inleft_ref,
              unsigned char *&out_ref, size_t &outleft_ref, bool restore,
              bool stop_at_nul) {
  // Local copies, so that the loop keeps them in registers.
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  // Whole blocks that surely fit: the characters are assembled with
  // fixed-size stores in a staging buffer, and exactly the bytes they make
  // are copied out, so nothing past the output is touched.
  while (inleft >= kBlock * kUnit && outleft >= kBlockOut) {
    unsigned char stage[kBlockOut + sizeof(uint32_t)];
    size_t n = 0;
    size_t k = 0;
    for (; k < kBlock; ++k) {
      const uint32_t unit = vok::load_le32(in + k * kUnit);
      if (unit > VOK_PCKWCHAR_LAST) break;
      if (unit <= 'N' && ((restore && (unit == 'I' || unit == 'N')) ||
                          (unit == 0 && stop_at_nul))) {
        break;
      }
      const uint32_t e = kPacked.v[unit];
      if (e == 0) break;
      std::memcpy(stage + n, &e, sizeof e);
      n += e >> 24;
    }
    std::memcpy(out, stage, n);
    out += n;
    outleft -= n;
    in += k * kUnit;
    inleft -= k * kUnit;
    if (k < kBlock) break;
  }
  while (inleft >= kUnit) {
    const uint32_t unit = vok::load_le32(in);
    if (unit > VOK_PCKWCHAR_LAST) break;
    if (unit <= 'N' && ((restore && (unit == 'I' || unit == 'N')) ||
                        (unit == 0 && stop_at_nul))) {
      break;
    }
    const uint32_t u = vok::tables::pckwchar_to_ucs2[unit];
    if (u == kNoMapping) break;
    if (u <= 0x7Fu) {
      if (outleft < 1) break;
      out[0] = static_cast<unsigned char>(u);
      out += 1;
      outleft -= 1;
    } else if (u <= 0x7FFu) {
      if (outleft < 2) break;
      out[0] = static_cast<unsigned char>(0xC0u | (u >> 6));
      out[1] = static_cast<unsigned char>(0x80u | (u & 0x3Fu));
      out += 2;
      outleft -= 2;
    } else {
      // No surrogate and no U+FFFD (see above).
      if (outleft < 3) break;
      out[0] = static_cast<unsigned char>(0xE0u | (u >> 12));
      out[1] = static_cast<unsigned char>(0x80u | ((u >> 6) & 0x3Fu));
      out[2] = static_cast<unsigned char>(0x80u | (u & 0x3Fu));
      out += 3;
      outleft -= 3;
    }
    in += kUnit;
    inleft -= kUnit;
  }
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
}

}  // namespace

namespace vok {

size_t pck_to_utf8(icv_state *cd, char **inbuf, size_t *inbytesleft,
                   char **outbuf, size_t *outbytesleft, bool fast) {
  return wchar_to_utf8::convert<__read_pckwchar, decode, fast_run>(
      cd, inbuf, inbytesleft, outbuf, outbytesleft, fast);
}

}  // namespace vok

extern "C" size_t _icv_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::pck_to_utf8(static_cast<icv_state *>(handle), inbuf, inbytesleft,
                          outbuf, outbytesleft, true);
}
