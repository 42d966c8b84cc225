// EUC-JP's byte form as an output: the fast path's table of the packed
// bytes of every eucwchar unit __get_eucwchar builds, built at compile time
// by the reader's own rule for a unit (wchar/euc_unit.h) and the encoder
// (wchar/euc_bytes.h, wchar/euc_unit_table.h), and the kernels for runs of
// units with a byte form: the portable packed run over that table and, on
// x86-64 CPUs with AVX-512 and VBMI2, a kernel that computes the bytes of
// sixteen units at a time.
#ifndef VOK_EUC_BYTES_EUC_ENCODER_H
#define VOK_EUC_BYTES_EUC_ENCODER_H

#include <cstdint>

#include "byte_output/byte_writer.h"
#include "common/path.h"
#include "common/run_kernel.h"
#include "cpu/cpu_features.h"
#include "cpu/kernel_choice.h"
#include "wchar/euc_bytes.h"
#include "wchar/euc_unit.h"
#include "wchar/euc_unit_table.h"

namespace vok::euc_bytes {

inline constexpr uint32_t by_reader(uint32_t unit) {
  return byte_output::entry<euc_unit_to_euc16, euc16_to_euc_bytes>(unit);
}

// The fast path's table (wchar/euc_unit_table.h): the packed bytes of every
// unit it covers by the reader's rule and the encoder, 0 where the reader
// rejects the unit or the code has no byte form.
inline constexpr EucUnitTable kBytes = make_euc_unit_table<by_reader>();

// The fast path's lookup: the packed bytes of a unit with no bit set but
// the tag and the low 14 bits (what __get_eucwchar builds), else 0.
inline constexpr uint32_t fast_entry(uint32_t unit) { return kBytes(unit); }
static_assert(kBytes.v[kEucLowBits] == 0);
static_assert(fast_entry(0x30001222u) == (2u << 24 | 0xA2A4u));
static_assert(fast_entry(0x20001137u) == (3u << 24 | 0xB7A28Fu));
static_assert(fast_entry(0x85u) == (1u << 24 | 0x85u) &&
              fast_entry(0x8Eu) == 0);
static_assert(fast_entry(0x00200041u) == 0);

inline constexpr RunKernel kPortableEncode =
    byte_output::kPortableRun<fast_entry, 3>;

#if VOK_HAVE_X86_KERNELS
void avx512_encode_kernel(unsigned char *&in, size_t &inleft,
                          unsigned char *&out, size_t &outleft,
                          const RunFlags &flags);
#endif

inline constexpr Kernels kKernels = {
    kPortableEncode, VOK_X86_KERNELS(nullptr, avx512_encode_kernel), true};

inline RunKernel encode_kernel_for(Path path) {
  return choose_kernel(path, kKernels);
}

inline bool encode_path_available(Path path) {
  return kernel_available(path, kKernels);
}

}  // namespace vok::euc_bytes

#endif  // VOK_EUC_BYTES_EUC_ENCODER_H
