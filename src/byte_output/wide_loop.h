// The conversion loop of the modules that read a Japanese locale's wide
// characters (pckwchar, eucwchar) and write its bytes. A module gives it
//
//   Read          the shared reader of its wide characters (__read_pckwchar,
//                 __read_eucwchar), which turns a unit into a 16-bit code
//                 and handles illegal units, a cut last unit and hex
//                 notation through the policy layer;
//   Decode(unit)  the reader's own rule for one unit (wchar/pck_unit.h,
//                 wchar/euc_unit.h): the code, or -1 for an illegal unit;
//   Encode(code)  the bytes of a code the reader gave, packed: the bytes
//                 from bit 0 up and their number (1 to 3) in bits 24 to 31,
//                 or 0 when the code has no byte form.
//
// A code without byte form goes to the non-identical policy with the
// unit's four bytes, or becomes '?' and is counted once it is written.
//
// Runs of ordinary units (legal, with a byte form, not a possible notation
// start under a restore bit, not a NUL that ends a string, with room for
// the bytes) take a fast path: ASCII eight units at a time, the others one
// by one through Decode and Encode, without the reader's calls. The first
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

// Writes the one to three bytes of a packed form.
inline void put_bytes(unsigned char *out, uint32_t e) {
  const uint32_t len = e >> 24;
  out[0] = static_cast<unsigned char>(e);
  if (len > 1) out[1] = static_cast<unsigned char>(e >> 8);
  if (len > 2) out[2] = static_cast<unsigned char>(e >> 16);
}

// The packed bytes of a unit the fast path may convert, else 0.
template <Decoder Decode, Encoder Encode>
inline uint32_t entry(uint32_t unit) {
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

// The fast path: converts the run of ordinary units at the cursors and
// moves them over it; stops before the first unit that needs the reader or
// a policy, or whose bytes do not fit.
template <Decoder Decode, Encoder Encode>
void fast_run(unsigned char *&in_ref, size_t &inleft_ref,
              unsigned char *&out_ref, size_t &outleft_ref, bool restore,
              bool stop_at_nul) {
  unsigned char *in = in_ref;
  size_t inleft = inleft_ref;
  unsigned char *out = out_ref;
  size_t outleft = outleft_ref;
  constexpr size_t kChunk = 8;
  const bool specials = restore || stop_at_nul;
  for (;;) {
    // ASCII units are their own byte in both locales.
    while (inleft >= kChunk * kUnit && outleft >= kChunk) {
      uint32_t u[kChunk];
      uint32_t any = 0;
      bool special = false;
      for (size_t k = 0; k < kChunk; ++k) {
        u[k] = load_le32(in + k * kUnit);
        any |= u[k];
        if (specials)
          special |= special_unit(u[k], 1u << 24 | u[k], restore, stop_at_nul);
      }
      if ((any & ~0x7Fu) != 0 || special) break;
      for (size_t k = 0; k < kChunk; ++k) {
        out[k] = static_cast<unsigned char>(u[k]);
      }
      in += kChunk * kUnit;
      inleft -= kChunk * kUnit;
      out += kChunk;
      outleft -= kChunk;
    }
    if (inleft < kUnit) break;
    const uint32_t unit = load_le32(in);
    const uint32_t e = entry<Decode, Encode>(unit);
    if (e == 0 || special_unit(unit, e, restore, stop_at_nul)) break;
    const size_t len = e >> 24;
    if (outleft < len) break;
    put_bytes(out, e);
    in += kUnit;
    inleft -= kUnit;
    out += len;
    outleft -= len;
  }
  in_ref = in;
  inleft_ref = inleft;
  out_ref = out;
  outleft_ref = outleft;
}

// The body of _icv_iconv. With fast false every unit takes the reader
// path, which the tests compare against.
template <Reader Read, Decoder Decode, Encoder Encode>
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
      fast_run<Decode, Encode>(in, inleft, out, outleft, restore, stop_at_nul);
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
