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

template <Lookup Entry, size_t kMaxBytes, bool Specials>
void fast_run_with(unsigned char *&in_ref, size_t &inleft_ref,
                   unsigned char *&out_ref, size_t &outleft_ref, bool restore,
                   bool stop_at_nul) {
  // Local copies, so that the loop keeps them in registers.
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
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
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
}

// The fast path: converts the run of ordinary units at the cursors and
// moves them over it; stops before the first unit that needs the reader or
// a policy, or whose bytes do not fit. kMaxBytes is the most bytes one
// unit makes.
template <Lookup Entry, size_t kMaxBytes>
void fast_run(unsigned char *&in, size_t &inleft, unsigned char *&out,
              size_t &outleft, bool restore, bool stop_at_nul) {
  if (restore || stop_at_nul) {
    fast_run_with<Entry, kMaxBytes, true>(in, inleft, out, outleft, restore,
                                          stop_at_nul);
  } else {
    fast_run_with<Entry, kMaxBytes, false>(in, inleft, out, outleft, false,
                                           false);
  }
}

// The body of _icv_iconv. With fast false every unit takes the reader
// path, which the tests compare against.
template <Reader Read, Encoder Encode, Lookup Entry, size_t kMaxBytes>
size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, bool fast) {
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
  const bool restore = (cd->behavior & CONV_RESTORE_HEX_MASK) != 0;
  auto commit = [&]() {
    *inbuf = reinterpret_cast<char *>(in);
    *inbytesleft = inleft;
    *outbuf = reinterpret_cast<char *>(out);
    *outbytesleft = outleft;
  };

  while (inleft > 0) {
    if (fast) {
      fast_run<Entry, kMaxBytes>(in, inleft, out, outleft, restore,
                                 stop_at_nul);
      commit();
      if (inleft == 0) break;
    }
    uint16_t code = 0;
    const ssize_t r = with_room<kScratchSize>(
        out, outleft, [&](unsigned char **o, size_t *ol) {
          return Read(&code, &in, &inleft, o, ol, cd);
        });
    if (r == -1) return static_cast<size_t>(-1);
    if (r == static_cast<ssize_t>(kUnit)) {
      // In string mode a NUL character ends the string and stays
      // unconsumed.
      if (code == 0 && stop_at_nul) return cd->irreversible_count;
      const uint32_t e = Encode(code);
      if (e != 0) {
        const size_t len = e >> 24;
        if (outleft < len) {
          errno = E2BIG;
          return static_cast<size_t>(-1);
        }
        put_bytes(out, e);
        out += len;
        outleft -= len;
      } else if ((cd->behavior & CONV_NON_IDENTICAL_MASK) != 0) {
        // The policy reports the unit's four bytes, which lie just before
        // the input pointer.
        if (with_room<kScratchSize>(
                out, outleft, [&](unsigned char **o, size_t *ol) {
                  return __icv_non_identical(&in, o, ol, cd,
                                             static_cast<int>(kUnit));
                }) == -1) {
          return static_cast<size_t>(-1);
        }
      } else {
        // Counted once written, so a retry after E2BIG counts it once.
        if (outleft < 1) {
          errno = E2BIG;
          return static_cast<size_t>(-1);
        }
        *out++ = kQuestionMark;
        --outleft;
        ++cd->irreversible_count;
      }
    }
    commit();
  }
  return cd->irreversible_count;
}

}  // namespace vok::byte_output

#endif  // VOK_BYTE_OUTPUT_WIDE_LOOP_H
