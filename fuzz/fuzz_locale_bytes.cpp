// A module of the locales' byte forms, chosen by VOK_LOCALE_WAY (0 PCK
// bytes to pckwchar, 1 pckwchar to PCK bytes, 2 EUC-JP bytes to eucwchar,
// 3 eucwchar to EUC-JP bytes), driven by a host loop: random behaviour
// word, string mode, input pieces and output room, all taken from the fuzz
// input.
//
// Checked on every call (fuzz_common.h): the cursors agree with the
// counts, output never exceeds the room and nothing past the reported
// output is touched, a success returns the running count, and the same call
// on a copy of the descriptor through the character-by-character path and
// every kernel does exactly the same. The stream as a whole must come out as
// one call over the whole input gives it, where splitting cannot legitimately
// change the outcome.
#include <cerrno>
#include <cstring>

#include "fuzz_common.h"
#include "host_loop.h"

#include "kernel_report.h"
#include "locale_seam.h"

namespace {

constexpr bool kWideInput = VOK_LOCALE_WAY == 1 || VOK_LOCALE_WAY == 3;

// The input as it comes, or for wide input each two fuzz bytes one unit
// near the legal ones: a pckwchar value up to just past the last, or an
// eucwchar whose top two bits of the first byte pick the code set tag.
fz::Bytes stream_from(const uint8_t *p, size_t n, bool dense) {
  if (!kWideInput || !dense) return fz::Bytes(p, p + n);
  fz::Bytes out;
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const uint32_t v = p[i] | static_cast<uint32_t>(p[i + 1]) << 8;
    const uint32_t u =
        VOK_LOCALE_WAY == 1 ? v % 0x3D00u : (v >> 14) << 28 | (v & 0x3FFFu);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> 8 * k));
  }
  out.insert(out.end(), p + i, p + n);
  return out;
}

// One call with the per-call checks (fuzz_common.h), repeated through the
// module's seam on every path; the host loop calls it as it would call
// _icv_iconv.
size_t checked_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                     char **outbuf, size_t *outbytesleft) {
  constexpr fz::CallShape kShape{kWideInput ? 4u : 1u, kWideInput ? 4u : 3u,
                                 seam::convert, seam::path_available};
  return fz::checked_call(kShape, handle, inbuf, inbytesleft, outbuf,
                          outbytesleft);
}

}  // namespace

// Every kernel of the module runs against the character-by-character path
// on every call (kernel_report.h).
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  FUZZ_CHECK(vt::kernel_report::record_paths(kKernelSet, seam::path_available));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fz::Input in(data, size);
  fz::Header h = fz::read_header(in);
  const fz::Bytes stream =
      stream_from(in.rest(), in.rest_size(), (h.mode & 1) != 0);
  const bool string_mode = (h.mode & 2) != 0;

  // Nothing needs more than four notations of 24 bytes per input byte. A
  // cut character of byte input is replaced at once under
  // CONV_REPLACE_INVALID, so such streams are not split.
  const bool replace = (h.behavior & CONV_REPLACE_INVALID) != 0;
  fz::check_pieces(
      stream, h.behavior, string_mode, h.rng,
      {stream.size() * 24 + 16, kWideInput ? 4u : 1u,
       (h.behavior & CONV_RESTORE_HEX_MASK) == 0 && (kWideInput || !replace),
       '?'},
      checked_iconv);
  return 0;
}
