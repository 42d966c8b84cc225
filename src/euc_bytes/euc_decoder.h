// EUC-JP's byte form as the input of the byte loop (byte_input/byte_loop.h),
// with no Unicode in between:
// each character's eucwchar is built from its code set and bytes
// (wchar/euc_bytes.h, by the builder behind __get_eucwchar), so every
// character of the four code sets comes through, cells without a Unicode
// character included.
//
// An ill-formed sequence is its maximal subpart: the longest prefix that
// could begin a character (a first byte, or 0x8F and one byte 0xA1-0xFE),
// reported to the illegal-input policy byte by byte; the byte that ended it
// is read afresh. 0xA0 and 0xFF are illegal alone. A well-formed prefix at
// the end of the buffer is a cut character. The loop
// (byte_input/byte_loop.h) does the rest. The kernels: the portable one of
// the byte input room and, on x86-64, AVX2 and AVX-512 kernels for the
// characters of code sets 0 and 1 (decode_avx2.cpp, decode_avx512.cpp);
// the AVX-512 one is the best where the CPU has it (1.6 to 1.8 times as
// fast as the AVX2 one on the Japanese text, on the CPU measured).
#ifndef VOK_EUC_BYTES_EUC_DECODER_H
#define VOK_EUC_BYTES_EUC_DECODER_H

#include "byte_input/byte_loop.h"
#include "common/path.h"
#include "common/run_kernel.h"
#include "cpu/cpu_features.h"
#include "cpu/kernel_choice.h"
#include "internal.h"
#include "wchar/euc_bytes.h"

namespace vok::euc_bytes {

using byte_input::ByteChar;

inline constexpr ByteChar euc_char(const unsigned char *p, size_t n) {
  const size_t len = euc_length(p[0]);
  if (len == 0) return {ByteChar::kIllegal, 1, 0};
  for (size_t i = 1; i < len; ++i) {
    if (i == n) return {ByteChar::kIncomplete, 0, 0};
    if (!is_euc_graphic(p[i])) {
      return {ByteChar::kIllegal, static_cast<uint8_t>(i), 0};
    }
  }
  return {ByteChar::kCharacter, static_cast<uint8_t>(len),
          euc_bytes_to_eucwchar(p, len)};
}

// The fast path's step: the byte rule itself on the three bytes that are
// readable there (selecting the code set by masks cost more than the
// branches it saved on Japanese text).
inline constexpr byte_input::Step euc_step(const unsigned char *p) {
  const ByteChar c = euc_char(p, byte_input::kLookahead);
  return {c.wide, c.kind == ByteChar::kCharacter ? c.len : 0u};
}

static_assert(byte_input::steps_follow_rule<euc_char, euc_step>(0xA1));
static_assert(byte_input::steps_follow_rule<euc_char, euc_step>(0x41));

// HIRAGANA LETTER A (A4 A2), and 8F A2 41: the maximal subpart 8F A2.
inline constexpr unsigned char kA[] = {0xA4, 0xA2}, kCut[] = {0x8F, 0xA2, 0x41};
static_assert(euc_char(kA, 2).wide == 0x30001222);
static_assert(euc_char(kCut, 3).kind == ByteChar::kIllegal &&
              euc_char(kCut, 3).len == 2);
static_assert(euc_char(kCut, 2).kind == ByteChar::kIncomplete);

inline constexpr RunKernel kPortable = byte_input::fast_run<euc_char, euc_step>;

#if VOK_HAVE_X86_KERNELS
void avx2_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                 size_t &outleft, const RunFlags &flags);
void avx512_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                   size_t &outleft, const RunFlags &flags);
#endif

inline constexpr Kernels kKernels = {
    kPortable, VOK_X86_KERNELS(avx2_kernel, avx512_kernel), true};

inline RunKernel kernel_for(Path path) { return choose_kernel(path, kKernels); }

inline bool path_available(Path path) {
  return kernel_available(path, kKernels);
}

}  // namespace vok::euc_bytes

#endif  // VOK_EUC_BYTES_EUC_DECODER_H
