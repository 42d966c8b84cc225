// The conversion loop's fast path for runs of ordinary characters must be
// indistinguishable from the character-by-character path, whichever kernel
// it takes (fast_path_check.h), for the UTF-32 to PCK module.
#include <gtest/gtest.h>

#include "fast_path_check.h"
#include "utf32_to_pck/conversion.h"

namespace {

TEST(FastPath, SameObservablesAsTheCharacterByCharacterPath) {
  vt::fast_path::same_observables(vok::utf32_to_pck::convert,
                                  vok::utf32_to_pck::path_available,
                                  "utf32_to_pck");
}

TEST(FastPath, EveryBmpValueInEveryKernel) {
  vt::fast_path::every_bmp_value(vok::utf32_to_pck::convert,
                                 vok::utf32_to_pck::path_available,
                                 "utf32_to_pck");
}

TEST(FastPath, KernelsStayInsideTheirBuffers) {
  vt::fast_path::stay_inside_buffers(vok::utf32_to_pck::convert,
                                     vok::utf32_to_pck::path_available,
                                     "utf32_to_pck");
}

TEST(FastPath, LongRunsStopExactly) {
  vt::fast_path::long_runs_stop_exactly(vok::utf32_to_pck::convert,
                                        vok::utf32_to_pck::path_available,
                                        "utf32_to_pck");
}

}  // namespace
