// The conversion loop of the modules that read a Japanese locale's wide
// characters (pckwchar, eucwchar) and write its bytes. A module gives it
//
//   Read          the shared reader of its wide characters (__read_pckwchar,
//                 __read_eucwchar), which turns a unit into a 16-bit code
//                 and handles illegal units, a cut last unit and hex
//                 notation through the policy layer;
//   Encode(code)  the bytes of a code the reader gave, packed: the bytes
//                 from bit 0 up and their number (1 to 3) in bits 24 to 31,
//                 or 0 when the code has no byte form;
//   Entry(unit)   the fast path's lookup: the packed bytes of a unit it may
//                 convert, else 0; each module ties it at compile time to
//                 entry<Decode, Encode> below, the reader's own rule for a
//                 unit (wchar/pck_unit.h, wchar/euc_unit.h) and Encode.
//
// A code without byte form goes to the non-identical policy with the
// unit's four bytes, or becomes '?' and is counted once it is written.
//
// Runs of ordinary units (legal, with a byte form, not a possible notation
// start under a restore bit, not a NUL that ends a string, with room for
// the bytes) take a fast path, eight units at a time through Entry,
// without the reader's calls. The first
// unit that needs more goes through Read. The caller's cursors are stored
// after every unit or run, so the results are the same either way.
#ifndef VOK_BYTE_OUTPUT_WIDE_LOOP_H
#define VOK_BYTE_OUTPUT_WIDE_LOOP_H

#include <cerrno>

#include "internal.h"
#include "locale_shared/host_call.h"

namespace vok::byte_output {

inline constexpr size_t kUnit = 4;
// Most that the policies write for one unit: four notations of six bytes.
inline constexpr size_t kScratchSize = 4 * 6;
inline constexpr unsigned char kQuestionMark = '?';
// The packed form of the NUL byte.
inline constexpr uint32_t kPackedNul = 1u << 24;

using Reader = ssize_t (*)(uint16_t *code, unsigned char **inbuf,
                           size_t *inbytesleft, unsigned char **outbuf,
                           size_t *outbytesleft, icv_state *cd);
using Decoder = int (*)(uint32_t unit);
using Encoder = uint32_t (*)(uint32_t code);

// Writes the one to three bytes of a packed form without a branch on
// their number: the last, the middle and the first byte, which coincide for
// the shorter forms.
inline void put_bytes(unsigned char *out, uint32_t e) {
  const uint32_t len = e >> 24;
  out[len - 1] = static_cast<unsigned char>(e >> (8 * (len - 1)));
  out[len / 2] = static_cast<unsigned char>(e >> (8 * (len / 2)));
  out[0] = static_cast<unsigned char>(e);
}

// The packed bytes of a unit by the reader's rule and the encoder: what a
// module's fast-path lookup may give for the unit, or 0 (the lookup may
// also give 0 where this does not, leaving the unit to the reader).
template <Decoder Decode, Encoder Encode>
constexpr uint32_t entry(uint32_t unit) {
  const int code = Decode(unit);
  return code < 0 ? 0 : Encode(static_cast<uint32_t>(code));
}

// Whether the fast path must leave a unit with a byte form to the reader:
// under a restore bit the reader looks for a notation at a whole unit 'I'
// or 'N', and in string mode a NUL ends the string.
inline bool special_unit(uint32_t unit, uint32_t e, bool restore,
                         bool stop_at_nul) {
  return (restore && (unit == 'I' || unit == 'N')) ||
         (stop_at_nul && e == kPackedNul);
}

// A module's fast-path lookup: the packed bytes of a unit the fast path
// may convert, else 0.
using Lookup = uint32_t (*)(uint32_t unit);

// The fast path: converts the run of ordinary units at the cursors and
// moves them over it; stops before the first unit that needs the reader or
// a policy, or whose bytes do not fit. kMaxBytes is the most bytes one
// unit makes; Specials: a NUL or a notation may stop it.
template <Lookup Entry, size_t kMaxBytes, bool Specials>
void fast_run(locale_shared::HostCall &h) {
  // Local copies, so that the loop keeps them in registers.
  auto [in, inleft, out, outleft, stop_at_nul, restore] = h;
  constexpr size_t kBlock = 8;
  for (;;) {
    // Whole blocks that surely fit and hold ordinary units only: all eight
    // are looked up before any is tested, so that the lookups overlap. Each
    // unit's bytes but the last three units' are written with one
    // four-byte store whose spare bytes the next units overwrite (three
    // units make at least three bytes), the last three byte by byte, so
    // nothing past the output is touched.
    while (inleft >= kBlock * kUnit && outleft >= kBlock * kMaxBytes) {
      uint32_t e[kBlock];
      bool stop = false;
#pragma GCC unroll 8
      for (size_t k = 0; k < kBlock; ++k) {
        const uint32_t unit = load_le32(in + k * kUnit);
        e[k] = Entry(unit);
        stop |= e[k] == 0;
        if (Specials) stop |= special_unit(unit, e[k], restore, stop_at_nul);
      }
      if (stop) break;
      size_t n = 0;
      size_t k = 0;
#pragma GCC unroll 8
      for (; k < kBlock - 3; ++k) {
        store_le32(out + n, e[k]);
        n += e[k] >> 24;
      }
#pragma GCC unroll 3
      for (; k < kBlock; ++k) {
        put_bytes(out + n, e[k]);
        n += e[k] >> 24;
      }
      in += kBlock * kUnit;
      inleft -= kBlock * kUnit;
      out += n;
      outleft -= n;
    }
    // Up to a block unit by unit, to the unit that needs the reader.
    size_t k = 0;
    for (; k < kBlock && inleft >= kUnit; ++k) {
      const uint32_t unit = load_le32(in);
      const uint32_t e = Entry(unit);
      const size_t len = e >> 24;
      if (e == 0 || (Specials && special_unit(unit, e, restore, stop_at_nul)) ||
          outleft < len) {
        break;
      }
      put_bytes(out, e);
      in += kUnit;
      inleft -= kUnit;
      out += len;
      outleft -= len;
    }
    if (k < kBlock) break;
  }
  h = {in, inleft, out, outleft, stop_at_nul, restore};
}

// The body of _icv_iconv. With fast false every unit takes the reader
// path, which the tests compare against.
template <Reader Read, Encoder Encode, Lookup Entry, size_t kMaxBytes>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, bool fast) {
  using locale_shared::HostCall;
  using locale_shared::Stepped;
  auto run_fast = []<bool kSpecials>(HostCall &h) {
    fast_run<Entry, kMaxBytes, kSpecials>(h);
  };
  auto step = [cd](HostCall &h) {
    uint16_t code = 0;
    const ssize_t r = with_room<kScratchSize>(
        h.out, h.outleft, [&](unsigned char **o, size_t *ol) {
          return Read(&code, &h.in, &h.inleft, o, ol, cd);
        });
    if (r == -1) return Stepped::kFailed;
    if (r != static_cast<ssize_t>(kUnit)) return Stepped::kDone;
    if (code == 0 && h.stop_at_nul) return Stepped::kEndOfString;
    const uint32_t e = Encode(code);
    if (e == 0 && (cd->behavior & CONV_NON_IDENTICAL_MASK) != 0) {
      // The policy reports the unit's four bytes, which lie just before
      // the input pointer.
      return with_room<kScratchSize>(h.out, h.outleft,
                                     [&](unsigned char **o, size_t *ol) {
                                       return __icv_non_identical(
                                           &h.in, o, ol, cd,
                                           static_cast<int>(kUnit));
                                     }) == -1
                 ? Stepped::kFailed
                 : Stepped::kDone;
    }
    // Without a byte form, '?', counted once written, so that a retry
    // after E2BIG counts it once.
    const uint32_t bytes = e != 0 ? e : 1u << 24 | kQuestionMark;
    const size_t len = bytes >> 24;
    if (h.outleft < len) {
      errno = E2BIG;
      return Stepped::kFailed;
    }
    put_bytes(h.out, bytes);
    h.out += len;
    h.outleft -= len;
    if (e == 0) ++cd->irreversible_count;
    return Stepped::kDone;
  };
  return locale_shared::host_call(cd, inbuf, inbytesleft, outbuf, outbytesleft,
                                  fast, run_fast, step);
}

}  // namespace vok::byte_output

#endif  // VOK_BYTE_OUTPUT_WIDE_LOOP_H
