// The fast path of the wchar_t-PCK to UTF-32 loop, each kernel (portable,
// AVX-512 where the CPU has it), against the unit-by-unit path through
// __read_pckwchar (the shared check of fast_path_diff.h).
#include <gtest/gtest.h>

#include "fast_path_diff.h"
#include "pck_to_utf32/conversion.h"

namespace {

TEST(PckToUtf32FastPath, AgreesWithTheReaderPath) {
  const vt::UnitMix mix{
      // Units of every kind: mapped (ASCII, kana, two-byte, picks, aliases,
      // the last value), without mapping, illegal, notation letters, NUL.
      {0x41,   0x7E,   0xB1,   0x0260, 0x0700, 0x2CBD, 0x39D2, 0x0121,
       0x2FBD, 0x0500, 0x0580, 0x80,   0xE0,   0x013F, 0x3C7A, 0xFFFFFFFF,
       'I',    'L',    'N',    '-',    '4',    'A',    0x00,   0x3C79},
      // Mapped units.
      {0x41, 0x7E, 0x0260, 0x0700, 0x39D2, 0x0121, 0xB1, 0x2FBD, 0x0390,
       0x2CBD},
      [](std::mt19937 &rng) { return static_cast<uint32_t>(rng() % 0x3C80); }};
  vt::expect_fast_path_agrees(vok::pck_to_utf32::convert, mix, "pck_to_utf32",
                              20261223, 4000,
                              vok::pck_to_utf32::path_available);
}

}  // namespace
