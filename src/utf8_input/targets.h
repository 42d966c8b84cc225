// Everything the UTF-8 input room takes from the rest of the family, in one
// place: the two targets (code point -> euc16 -> pckwchar or eucwchar, and
// the flat BMP tables their kernels use), the wide-character writer of the
// loop, and the CPU probes. Only this header names those files.
#ifndef VOK_UTF8_INPUT_TARGETS_H
#define VOK_UTF8_INPUT_TARGETS_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "cpu/cpu_features.h"  // VOK_HAVE_X86_KERNELS, the probes
#include "euc_target/euc_target.h"
#include "pck_target/pck_target.h"
#include "utf32_input/utf32_kernel.h"
#include "utf32_input/utf32_loop.h"
#include "wchar_output/ucs2_to_euc16.h"
#include "wchar_output/wchar_output.h"

namespace vok::utf8_input {

using utf32_input::kQuestionMark;  // '?' in both wide-character forms
using utf32_input::kScratchSize;   // most one character's policies write
using utf32_input::kUnit;          // bytes of one output unit
using utf32_input::store_unit;
using wchar_output::write_unit;

// A target as the room's loop and kernels take it: its output unit for an
// euc16 code (kNoCode when it has none), from the target, and its flat
// table: `flat[u]` is the output unit of BMP code point u, kFlatNoCode for a
// legal code point without code, kFlatIllegal for the values that are not
// characters; both markers lie above every unit. `Utf32`, where given (not
// void), has the target's UTF-32 kernel as `run`, for a target whose table
// has 16-bit entries: the AVX-512 UTF-8 kernel then decodes blocks first
// and looks them up after (kernel_avx512_two_pass.h), the UTF-32 kernel
// taking the cases that need more than a table entry.
template <class Target, class Flat, class Utf32 = void>
struct Map {
  using Entry = std::remove_cv_t<std::remove_pointer_t<decltype(Flat::table)>>;
  static constexpr uint32_t kNoCode = Target::kNoCode;
  static constexpr const Entry *flat = Flat::table;
  static constexpr Entry kFlatNoCode = Flat::kNoCode;
  static constexpr Entry kFlatIllegal = Flat::kIllegal;
  using Utf32Kernel = Utf32;
  static uint32_t from_euc16(uint16_t e) { return Target::from_euc16(e); }
};

#if VOK_HAVE_X86_KERNELS
struct PckUtf32 {
  static size_t run(const unsigned char *in, unsigned char *out, size_t units,
                    const utf32_input::Flags &flags, uint64_t &questions) {
    return kernels::avx512_kernel(in, out, units, flags, questions);
  }
};
using PckMap = Map<PckTarget, kernels::PckFlat, PckUtf32>;
#else
using PckMap = Map<PckTarget, kernels::PckFlat>;
#endif
using EucMap = Map<EucTarget, EucFlat>;

}  // namespace vok::utf8_input

#endif  // VOK_UTF8_INPUT_TARGETS_H
