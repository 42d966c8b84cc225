// A file of the accepted differences from a reference converter, one code
// or range a line: "<first>[..<last>] <ours> <reference> <reason>", each
// code written with the file's prefix ("U+" or "0x"); blank lines and lines
// starting with '#' are skipped. A line that lacks a field, the reason
// included, or the prefix fails the test and is left out.
#ifndef VOK_TEST_REFERENCE_DIFFERENCES_H
#define VOK_TEST_REFERENCE_DIFFERENCES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vt {

struct ListedDifference {
  uint32_t first, last;  // last is first for a single code
  std::string ours, reference;
  int line;
};

inline std::vector<ListedDifference> read_differences(
    const char *path, const std::string &prefix) {
  std::vector<ListedDifference> out;
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string range, ours, reference, reason;
    fields >> range >> ours >> reference;
    std::getline(fields, reason);
    const bool ok = range.rfind(prefix, 0) == 0 && !ours.empty() &&
                    !reference.empty() &&
                    reason.find_first_not_of(' ') != std::string::npos;
    EXPECT_TRUE(ok) << "line " << n << " malformed: " << line;
    if (!ok) continue;
    const auto dots = range.find("..");
    const auto first = static_cast<uint32_t>(
        std::stoul(range.substr(prefix.size()), nullptr, 16));
    const auto last =
        dots == std::string::npos
            ? first
            : static_cast<uint32_t>(std::stoul(
                  range.substr(dots + 2 + prefix.size()), nullptr, 16));
    out.push_back({first, last, ours, reference, n});
  }
  return out;
}

}  // namespace vt

#endif  // VOK_TEST_REFERENCE_DIFFERENCES_H
