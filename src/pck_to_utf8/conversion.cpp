// The conversion loop: PCK wide characters in, UTF-8 out.
//
// Every unit goes through the shared reader __read_pckwchar, so illegal
// units, an incomplete tail and hex notation behave as the reader and the
// policy layer define. A legal unit's Shift_JIS code is turned back into its
// pckwchar and looked up in one flat table; the character's UTF-8 goes
// straight into the caller's buffer, whole or not at all.
#include <cerrno>
#include <cstring>

#include "internal.h"
#include "tables/pckwchar_to_ucs2_table.h"
#include "vok_pckwchar.h"

namespace {

constexpr uint16_t kNoMapping = 0xFFFF;
constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr size_t kUnit = 4;

static_assert(sizeof vok::tables::pckwchar_to_ucs2 / sizeof(uint16_t) ==
                  VOK_PCKWCHAR_LAST + 1,
              "the table covers every pckwchar value");

// Most that the policies write for one unit: four hex notations of six
// bytes (an illegal unit, or a code without mapping under the hex policy).
constexpr size_t kScratchSize = 4 * 6;

// Runs f(&out, &outleft) so that a policy write that fails part-way leaves
// nothing in the caller's buffer: with less room than the most a policy can
// write, f writes into a scratch buffer offered with exactly the same room,
// and what it wrote is copied out only when it succeeded.
template <class F>
ssize_t with_room(unsigned char *&out, size_t &outleft, F &&f) {
  if (outleft >= kScratchSize) return f(&out, &outleft);
  unsigned char scratch[kScratchSize];
  unsigned char *s = scratch;
  size_t sleft = outleft;
  const ssize_t r = f(&s, &sleft);
  if (r != -1) {
    const size_t used = static_cast<size_t>(s - scratch);
    if (used > 0) std::memcpy(out, scratch, used);
    out += used;
    outleft = sleft;
  }
  return r;
}

// The code point of a Shift_JIS code that the reader accepted, or
// kNoMapping.
inline uint16_t decode(uint16_t sjis) {
  return vok::tables::pckwchar_to_ucs2[vok_sjis_to_pckwchar(sjis)];
}

}  // namespace

extern "C" size_t _icv_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  auto *cd = static_cast<icv_state *>(handle);
  if (inbuf == nullptr || *inbuf == nullptr) {
    // End of input: the output has no shift state, so a reset writes
    // nothing.
    _icv_reset_unicode(cd);
    return 0;
  }
  auto *in = reinterpret_cast<unsigned char *>(*inbuf);
  size_t inleft = *inbytesleft;
  auto *out = reinterpret_cast<unsigned char *>(*outbuf);
  size_t outleft = *outbytesleft;
  const bool stop_at_nul =
      cd->string_mode == 1 && (cd->behavior & CONV_IGNORE_NULL) == 0;

  while (inleft > 0) {
    uint16_t sjis = 0;
    const ssize_t r =
        with_room(out, outleft, [&](unsigned char **o, size_t *ol) {
          return __read_pckwchar(&sjis, &in, &inleft, o, ol, cd);
        });
    if (r == -1) return static_cast<size_t>(-1);
    if (r == static_cast<ssize_t>(kUnit)) {
      // In string mode a NUL unit ends the string and stays unconsumed.
      if (sjis == 0 && stop_at_nul) return cd->irreversible_count;
      const uint16_t u = decode(sjis);
      if (u != kNoMapping) {
        if (write_unicode(u, &out, &outleft, cd) == -1) {
          return static_cast<size_t>(-1);
        }
      } else if ((cd->behavior & CONV_NON_IDENTICAL_MASK) != 0) {
        // A legal code without a Unicode character: the policy reports the
        // unit's four bytes, which lie just before the input pointer.
        if (with_room(out, outleft, [&](unsigned char **o, size_t *ol) {
              return __icv_non_identical(&in, o, ol, cd,
                                         static_cast<int>(kUnit));
            }) == -1) {
          return static_cast<size_t>(-1);
        }
      } else if (write_unicode(kReplacementCharacter, &out, &outleft, cd) ==
                 -1) {
        // U+FFFD is counted by the writer, only once it is written.
        return static_cast<size_t>(-1);
      }
    }
    *inbuf = reinterpret_cast<char *>(in);
    *inbytesleft = inleft;
    *outbuf = reinterpret_cast<char *>(out);
    *outbytesleft = outleft;
  }
  return cd->irreversible_count;
}
