// The module lookup of libicvhost against the length of ICV_MODULE_PATH:
// one icvh_open of UTF-32 to wchar_t-PCK, found in the last of N folders,
// at 1,000 and at 16,000 entries. Each entry costs one failed stat, so the
// time should grow as N does; a search that compares each entry with the
// ones before it grows as N squared (256 times for 16 times the entries).
//   vok_bench_lookup [--quick] [--reps=N]
#include <stdlib.h>

#include <string>

#include "bench_util.h"
#include "icvhost.h"

namespace {

std::string path_of(int entries) {
  std::string v;
  for (int i = 0; i < entries; ++i)
    v += "/nonexistent/vok_bench/" + std::to_string(i) + ":";
  return v + VOK_MODULE_DIR;
}

void lookup() {
  icvh_t cd = icvh_open("wchar_t-PCK", "UTF-32");
  if (cd == reinterpret_cast<icvh_t>(-1)) bench::die(icvh_last_error());
  icvh_close(cd);
}

}  // namespace

int main(int argc, char **argv) {
  const bench::Options opt = bench::parse(argc, argv);
  const int counts[] = {1000, 16000};
  std::vector<double> secs;
  for (int n : counts) {
    const std::string value = path_of(n);
    setenv("ICV_MODULE_PATH", value.c_str(), 1);
    secs.push_back(bench::median_seconds(opt, {lookup})[0]);
  }
  std::printf(
      "module lookup against ICV_MODULE_PATH entries%s\n",
      opt.quick ? "  (--quick: smoke run, timings not meaningful)" : "");
  for (size_t i = 0; i < secs.size(); ++i)
    std::printf("  %6d entries  %9.3f ms per icvh_open\n", counts[i],
                secs[i] * 1e3);
  bench::at_most("16,000 entries against 1,000", secs[1] / secs[0], 32);
  return 0;
}
