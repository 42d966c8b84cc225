// The EUC wide characters as the output target of a conversion loop from
// Unicode: the mapping of an euc16 code and the flat BMP -> eucwchar table
// (euc_map.h), and the one fast-path kernel, the plain portable one of the
// UTF-32 input room over that table. Every euc16 code has an eucwchar, so
// only code points without euc16 code and those from U+10000 up have no
// code.
#ifndef VOK_EUC_TARGET_EUC_TARGET_H
#define VOK_EUC_TARGET_EUC_TARGET_H

#include <cstddef>
#include <cstdint>

#include "common/path.h"
#include "euc_target/euc_map.h"
#include "utf32_input/utf32_kernel.h"

namespace vok {

struct EucFlat {
  static constexpr const uint32_t *table = ucs2_to_eucwchar_flat;
  static constexpr uint32_t kNoCode = kFlatNoEuc;
  static constexpr uint32_t kIllegal = kFlatEucIllegal;
};

struct EucTarget {
  // euc16_to_eucwchar never gives it: an eucwchar has neither bit 30 nor 31.
  static constexpr uint32_t kNoCode = kFlatNoEuc;

  static uint32_t from_euc16(uint16_t e) { return euc16_to_eucwchar(e); }

  static utf32_input::Kernel kernel(Path path, size_t /*units*/) {
    return portable_kernel<utf32_input::Kernel,
                           utf32_input::plain_kernel<EucFlat>>(path);
  }

  // The portable kernel only: no vector kernel is ever available and kBest
  // is the portable kernel.
  static constexpr bool path_available(Path path) {
    return portable_path_available(path);
  }
};

}  // namespace vok

#endif  // VOK_EUC_TARGET_EUC_TARGET_H
