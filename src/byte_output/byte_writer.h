// The output side of the modules that read a Japanese locale's wide
// characters (pckwchar, eucwchar) and write its bytes, for the shared
// wide-character loop (wchar/wide_loop.h). A module gives it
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
// the bytes) take the module's kernel: the packed run of wchar/packed_run.h
// through Entry, eight units at a time, without the reader's calls, or a
// vector kernel of the module's own.
#ifndef VOK_BYTE_OUTPUT_BYTE_WRITER_H
#define VOK_BYTE_OUTPUT_BYTE_WRITER_H

#include <cerrno>

#include "common/path.h"
#include "internal.h"
#include "wchar/packed_run.h"
#include "wchar/wide_loop.h"

namespace vok::byte_output {

// '?': the byte a code without byte form becomes, and the descriptor's
// replacement character (hooks.cpp).
inline constexpr unsigned char kQuestionMark = '?';

using Decoder = int (*)(uint32_t unit);
using Encoder = uint32_t (*)(uint32_t code);
using Lookup = uint32_t (*)(uint32_t unit);

// The packed bytes of a unit by the reader's rule and the encoder: what a
// module's fast-path lookup may give for the unit, or 0 (the lookup may
// also give 0 where this does not, leaving the unit to the reader).
template <Decoder Decode, Encoder Encode>
constexpr uint32_t entry(uint32_t unit) {
  const int code = Decode(unit);
  return code < 0 ? 0 : Encode(static_cast<uint32_t>(code));
}

// Writes packed bytes whole, or nothing with errno E2BIG.
inline bool put_bytes(unsigned char *&out, size_t &outleft, uint32_t e) {
  const size_t len = e >> 24;
  if (outleft < len) {
    errno = E2BIG;
    return false;
  }
  wide_input::put_packed(out, e);
  out += len;
  outleft -= len;
  return true;
}

// The portable kernel of a module whose lookup is Entry: the packed run of
// wchar/packed_run.h, eight units at a time.
template <Lookup Entry, size_t kMaxBytes>
inline constexpr RunKernel kPortableRun =
    wide_input::packed_run<Entry, 8, kMaxBytes>;

// The kernel choice of a module whose only kernel is the portable one.
template <Lookup Entry, size_t kMaxBytes>
constexpr RunKernel portable_kernel_for(Path path) {
  return portable_kernel<RunKernel, kPortableRun<Entry, kMaxBytes>>(path);
}

// The Source of wchar/wide_loop.h for a module: its reader, its encoder
// and its kernel on each path.
template <wide_input::Reader Read, Encoder Encode, RunKernel (*KernelFor)(Path)>
struct ByteWriter {
  static constexpr wide_input::Reader read = Read;
  static int put(uint16_t code, unsigned char *&out, size_t &outleft,
                 icv_state * /*cd*/) {
    const uint32_t e = Encode(code);
    if (e == 0) return 0;
    return put_bytes(out, outleft, e) ? 1 : -1;
  }
  // '?', counted once written, so that a retry after E2BIG counts it once.
  static bool put_replacement(unsigned char *&out, size_t &outleft,
                              icv_state *cd) {
    if (!put_bytes(out, outleft, 1u << 24 | kQuestionMark)) return false;
    ++cd->irreversible_count;
    return true;
  }
  static RunKernel kernel(Path path, size_t /*units*/) {
    return KernelFor(path);
  }
};

}  // namespace vok::byte_output

#endif  // VOK_BYTE_OUTPUT_BYTE_WRITER_H
