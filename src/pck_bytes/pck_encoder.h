// PCK's byte form as an output: the packed bytes of a Shift_JIS code
// (sjis_bytes, the encoder of the byte writer), the fast path's table of the
// packed bytes of every pckwchar value, built at compile time by the
// reader's own rule for a unit (wchar/pck_unit.h), with one entry past the
// last value where every larger unit is looked up, and the kernels for runs
// of legal units: the portable packed run over that table and, on x86-64,
// AVX2 and AVX-512 kernels that compute the bytes by arithmetic, eight and
// sixteen units at a time.
#ifndef VOK_PCK_BYTES_PCK_ENCODER_H
#define VOK_PCK_BYTES_PCK_ENCODER_H

#include <cstdint>

#include "byte_output/byte_writer.h"
#include "common/path.h"
#include "common/run_kernel.h"
#include "cpu/cpu_features.h"
#include "cpu/kernel_choice.h"
#include "vok_pckwchar.h"
#include "wchar/pck_unit.h"

namespace vok::pck_bytes {

// A single byte, or the lead byte then the trail byte, packed.
inline constexpr uint32_t sjis_bytes(uint32_t sjis) {
  return sjis <= 0xFFu ? 1u << 24 | sjis
                       : 2u << 24 | (sjis & 0xFFu) << 8 | sjis >> 8;
}
static_assert(sjis_bytes(0x82A0) == (2u << 24 | 0xA082u));

// The fast path's table: the packed bytes of every pckwchar value by the
// reader's own rule and the encoder, 0 for an illegal unit, and one 0 past
// the last value, where every larger unit is looked up.
struct ByteTable {
  uint32_t v[VOK_PCKWCHAR_LAST + 2];
};

inline constexpr ByteTable make_bytes() {
  ByteTable t{};
  for (uint32_t w = 0; w <= VOK_PCKWCHAR_LAST + 1; ++w) {
    t.v[w] = byte_output::entry<pck_unit_to_sjis, sjis_bytes>(w);
  }
  return t;
}

inline constexpr ByteTable kBytes = make_bytes();
static_assert(kBytes.v[VOK_PCKWCHAR_LAST + 1] == 0);

// The fast path's lookup: the packed bytes of a legal unit, else 0.
inline constexpr uint32_t fast_entry(uint32_t unit) {
  return kBytes.v[unit <= VOK_PCKWCHAR_LAST ? unit : VOK_PCKWCHAR_LAST + 1];
}

// Every unit past the last value reads the 0 past the table's end.
static_assert(fast_entry(0x3C7Au) == 0 && fast_entry(0xFFFFFFFFu) == 0);
static_assert(fast_entry(0x0260u) == (2u << 24 | 0xA082u));

inline constexpr RunKernel kPortableEncode =
    byte_output::kPortableRun<fast_entry, 2>;

#if VOK_HAVE_X86_KERNELS
void avx2_encode_kernel(unsigned char *&in, size_t &inleft, unsigned char *&out,
                        size_t &outleft, const RunFlags &flags);
void avx512_encode_kernel(unsigned char *&in, size_t &inleft,
                          unsigned char *&out, size_t &outleft,
                          const RunFlags &flags);
#endif

inline constexpr Kernels kKernels = {
    kPortableEncode, VOK_X86_KERNELS(avx2_encode_kernel, avx512_encode_kernel),
    true};

inline RunKernel encode_kernel_for(Path path) {
  return choose_kernel(path, kKernels);
}

inline bool encode_path_available(Path path) {
  return kernel_available(path, kKernels);
}

}  // namespace vok::pck_bytes

#endif  // VOK_PCK_BYTES_PCK_ENCODER_H
