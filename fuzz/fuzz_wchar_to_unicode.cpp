// A wide-character to Unicode module driven by a host loop:
// wchar_t-PCK_TO_UTF-8, or wchar_t-eucJP_TO_UTF-8 when built with FUZZ_EUC,
// and the modules to UTF-32 of the same sources when built with FUZZ_UTF32;
// random behaviour word, input pieces and output room, all taken from the
// fuzz input.
//
// Checked on every call: the cursors agree with the counts, output never
// exceeds the room and nothing past the reported output is touched, the
// input stops on a unit boundary unless a cut tail was replaced, a success
// returns the running count. For PCK, and for both modules to UTF-32, every
// call is repeated on a copy of the descriptor through the unit-by-unit
// path, which must do exactly the same as the fast path. The stream as a
// whole must come out as one call over the whole input gives it, where
// splitting cannot legitimately change the outcome.
#include <cerrno>
#include <cstring>

#include "fuzz_common.h"
#include "host_loop.h"
#include "kernel_report.h"
#if defined(FUZZ_UTF32) && defined(FUZZ_EUC)
#include "euc_to_utf32/conversion.h"
#define FUZZ_SEAM vok::euc_to_utf32
#define FUZZ_KERNEL_SET "euc_to_utf32"
#elif defined(FUZZ_UTF32)
#include "pck_to_utf32/conversion.h"
#define FUZZ_SEAM vok::pck_to_utf32
#define FUZZ_KERNEL_SET "pck_to_utf32"
#elif !defined(FUZZ_EUC)
#include "pck_to_utf8/conversion.h"
#define FUZZ_SEAM vok::pck_to_utf8
#define FUZZ_KERNEL_SET "pck_to_utf8"
#endif

namespace {

constexpr size_t kUnit = 4;
// Output bytes of one notation character.
#ifdef FUZZ_UTF32
constexpr size_t kNotationWidth = 4;
#else
constexpr size_t kNotationWidth = 1;
#endif

#ifdef FUZZ_EUC
// Three fuzz bytes as one eucwchar: the low bits of the third pick the code
// set, the first two give the byte fields; two more bits fill a field the
// reader refuses or bits it ignores.
uint32_t unit_from(uint8_t a, uint8_t b, uint8_t c) {
  uint32_t u;
  switch (c & 3) {
    case 0:
      u = a;
      break;
    case 1:
      u = __get_eucwchar(1, a, b);
      break;
    case 2:
      u = __get_eucwchar(2, a, 0);
      break;
    default:
      u = __get_eucwchar(3, a, b);
      break;
  }
  if (c & 4) u |= static_cast<uint32_t>(b & 0x7F) << 14;
  if (c & 8) u |= 0x00200000u;
  return u;
}
// A unit the reader gives as code 0: the bits it does not examine may be
// set.
bool is_nul(uint32_t unit) { return (unit & 0x301FFFFFu) == 0; }
#else
// Three fuzz bytes as one pckwchar: mostly a value of the legal range,
// sometimes one just above it.
uint32_t unit_from(uint8_t a, uint8_t b, uint8_t c) {
  return (a | static_cast<uint32_t>(b) << 8 |
          static_cast<uint32_t>(c & 1) << 16) %
         0x3D00u;
}
bool is_nul(uint32_t unit) { return unit == 0; }
#endif

// Raw bytes (mode 0) or each three bytes one unit (mode 1); a leftover
// byte becomes an incomplete tail.
fz::Bytes stream_from(const uint8_t *p, size_t n, bool dense) {
  if (!dense) return fz::Bytes(p, p + n);
  fz::Bytes out;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t u = unit_from(p[i], p[i + 1], p[i + 2]);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> 8 * k));
  }
  out.insert(out.end(), p + i, p + n);
  return out;
}

// One call with the per-call checks (fuzz_common.h); the host loop calls
// it as it would call _icv_iconv. Where the module has a seam here, every
// call is repeated through it.
size_t checked_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                     char **outbuf, size_t *outbytesleft) {
#ifdef FUZZ_SEAM
  constexpr fz::CallShape kShape{kUnit, kUnit, FUZZ_SEAM::convert,
                                 FUZZ_SEAM::path_available};
#else
  constexpr fz::CallShape kShape{kUnit, kUnit, nullptr, nullptr};
#endif
  const size_t res = fz::checked_call(kShape, handle, inbuf, inbytesleft,
                                      outbuf, outbytesleft);
  const int err = errno;
  if (res != vt::kFail && inbuf != nullptr && *inbuf != nullptr &&
      *inbytesleft != 0) {
    // A NUL in string mode stopped the call.
    const auto *p = reinterpret_cast<const unsigned char *>(*inbuf);
    FUZZ_CHECK(is_nul(p[0] | static_cast<uint32_t>(p[1]) << 8 |
                      static_cast<uint32_t>(p[2]) << 16 |
                      static_cast<uint32_t>(p[3]) << 24));
  }
  errno = err;
  return res;
}

}  // namespace

#ifdef FUZZ_SEAM
// Every kernel the module offers here runs against the unit-by-unit path on
// every call (kernel_report.h).
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  FUZZ_CHECK(vt::kernel_report::record_paths(FUZZ_KERNEL_SET,
                                             FUZZ_SEAM::path_available));
  return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fz::Input in(data, size);
  fz::Header h = fz::read_header(in);
  const fz::Bytes stream =
      stream_from(in.rest(), in.rest_size(), (h.mode & 1) != 0);
  const bool string_mode = (h.mode & 2) != 0;

  // No unit needs more than four notations of six characters, a cut tail
  // one U+FFFD.
  fz::check_pieces(stream, h.behavior, string_mode, h.rng,
                   {stream.size() * 6 * kNotationWidth + 16, kUnit,
                    (h.behavior & CONV_RESTORE_HEX_MASK) == 0, 0xFFFD},
                   checked_iconv);
  return 0;
}
