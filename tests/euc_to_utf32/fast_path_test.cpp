// The fast path of the wchar_t-eucJP to UTF-32 loop, each kernel (portable,
// AVX-512 where the CPU has it), against the unit-by-unit path through
// __read_eucwchar (the shared check of fast_path_diff.h).
#include <gtest/gtest.h>

#include "euc_to_utf32/conversion.h"
#include "fast_path_diff.h"

namespace {

TEST(EucToUtf32FastPath, AgreesWithTheReaderPath) {
  const vt::UnitMix mix{
      // Units of every kind: mapped in every code set, without mapping (a
      // single byte 0x80, an empty JIS X 0208 row, code set 2 above the
      // katakana), illegal (empty fields, a set bit 14, all ones, a byte
      // 0x7F), bits the reader does not examine (which the table leaves to
      // it), notation letters, NUL.
      {0x41,       0x7E,       0x30001222, 0x30001821, 0x10000031,
       0x20001821, 0x300010F1, 0x30001321, 0x80,       0x300014A1,
       0x10000060, 0x30000000, 0x100,      0x30005222, 0x40000041,
       0xFFFFFFFF, 0x1000007F, 0xC0200041, 'I',        'L',
       'N',        '-',        '4',        'A',        0x00},
      // Mapped units.
      {0x41, 0x7E, 0x300010F1, 0x30001321, 0x30001222, 0x30001821, 0x10000031,
       0x20001821},
      // Any tag with any low 14 bits, the odd bit above them.
      [](std::mt19937 &rng) {
        const uint32_t extra = rng() % 8 == 0 ? 1u << (14 + rng() % 14) : 0;
        return (static_cast<uint32_t>(rng() % 4) << 28 |
                static_cast<uint32_t>(rng() % 0x4000)) ^
               extra;
      }};
  vt::expect_fast_path_agrees(vok::euc_to_utf32::convert, mix, "euc_to_utf32",
                              20261224, 4000,
                              vok::euc_to_utf32::path_available);
}

}  // namespace
