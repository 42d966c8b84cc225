// The fast path of the UTF-32 to EUC wide-character loop, whose kernel is
// the plain portable one over the flat BMP -> eucwchar table, against its
// character-by-character path (fast_path_check.h).
#include <gtest/gtest.h>

#include "fast_path_check.h"
#include "utf32_to_euc/conversion.h"

namespace {

TEST(EucFastPath, SameObservablesAsTheCharacterByCharacterPath) {
  vt::fast_path::same_observables(vok::utf32_to_euc::convert,
                                  vok::utf32_to_euc::path_available,
                                  "utf32_to_euc");
}

TEST(EucFastPath, EveryBmpValueInEveryKernel) {
  vt::fast_path::every_bmp_value(vok::utf32_to_euc::convert,
                                 vok::utf32_to_euc::path_available,
                                 "utf32_to_euc");
}

TEST(EucFastPath, KernelsStayInsideTheirBuffers) {
  vt::fast_path::stay_inside_buffers(vok::utf32_to_euc::convert,
                                     vok::utf32_to_euc::path_available,
                                     "utf32_to_euc");
}

// The portable kernel is the best this module has, on every CPU.
TEST(EucFastPath, OnlyThePortableKernel) {
  EXPECT_TRUE(vok::utf32_to_euc::path_available(vok::Path::kCharacters));
  EXPECT_TRUE(vok::utf32_to_euc::path_available(vok::Path::kScalar));
  EXPECT_TRUE(vok::utf32_to_euc::path_available(vok::Path::kBest));
  EXPECT_FALSE(vok::utf32_to_euc::path_available(vok::Path::kAvx2));
  EXPECT_FALSE(vok::utf32_to_euc::path_available(vok::Path::kAvx512));
}

}  // namespace
