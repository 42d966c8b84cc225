// The conversion loop's fast path for runs of ordinary characters must be
// indistinguishable from the character-by-character path, whichever kernel
// it takes (fast_path_check.h), for the UTF-32 to PCK module.
#include <gtest/gtest.h>

#include "fast_path_check.h"
#include "internal.h"

namespace {

TEST(FastPath, SameObservablesAsTheCharacterByCharacterPath) {
  vt::fast_path::same_observables(vok::convert, vok::path_available,
                                  "utf32_to_pck");
}

TEST(FastPath, EveryBmpValueInEveryKernel) {
  vt::fast_path::every_bmp_value(vok::convert, vok::path_available,
                                 "utf32_to_pck");
}

TEST(FastPath, KernelsStayInsideTheirBuffers) {
  vt::fast_path::stay_inside_buffers(vok::convert, vok::path_available,
                                     "utf32_to_pck");
}

TEST(FastPath, LongRunsStopExactly) {
  vt::fast_path::long_runs_stop_exactly(vok::convert, vok::path_available,
                                        "utf32_to_pck");
}

}  // namespace
