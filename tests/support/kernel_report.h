// Which fast-path kernels a test ran, and which kernels of its module's set
// it could not run on this build and CPU. Each test (or fuzz target) that
// runs kernels writes one line, "<set> <program>: ran scalar avx2; lacking:
// avx512 (...)", into a file of its own under VOK_KERNEL_REPORT_DIR (the
// build folder's kernel_report/); scripts/kernel_coverage.sh prints what a
// run's reports add up to and fails the run when a kernel the project ships
// ran nowhere.
#ifndef VOK_TEST_KERNEL_REPORT_H
#define VOK_TEST_KERNEL_REPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/path.h"
#include "internal.h"

namespace vt::kernel_report {

// The kernel sets the project ships: each module's fast-path kernels, by
// the names the reports use. A module with a kernel set of its own is one
// more line here, and its fast-path tests name the set.
struct KernelSet {
  const char *name;
  const char *kernels;  // separated by single spaces
};
inline constexpr KernelSet kKernelSets[] = {
    {"utf32_to_pck", "scalar avx2 avx512"},
    {"utf32_to_euc", "scalar"},
    {"pck_to_utf8", "scalar"},
    {"euc_to_utf8", "scalar"},
    {"pck_to_utf32", "scalar avx512"},
    {"euc_to_utf32", "scalar avx512"},
    {"utf8_to_pck", "scalar avx2 avx512"},
    {"utf8_to_euc", "scalar avx2 avx512"},
    {"pck_bytes_to_wchar", "scalar avx2 avx512"},
    {"euc_bytes_to_wchar", "scalar avx2 avx512"},
    {"pck_wchar_to_bytes", "scalar avx2 avx512"},
    {"euc_wchar_to_bytes", "scalar avx512"},
};

// Why a kernel of a set did not run: the vector kernels are compiled only
// into x86-64 builds that keep them, and there they run where the CPU has
// the instructions.
#if defined(__x86_64__) && !defined(VOK_SCALAR_ONLY)
inline constexpr const char *kLackingReason = "the CPU lacks them";
#else
inline constexpr const char *kLackingReason = "left out of this build";
#endif

inline const char *kernel_name(vok::Path path) {
  switch (path) {
    case vok::Path::kScalar:
      return "scalar";
    case vok::Path::kAvx2:
      return "avx2";
    case vok::Path::kAvx512:
      return "avx512";
    default:
      return "?";
  }
}

inline std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  while (!s.empty()) {
    const size_t end = std::min(s.find(' '), s.size());
    if (end > 0) out.emplace_back(s.substr(0, end));
    s.remove_prefix(std::min(end + 1, s.size()));
  }
  return out;
}

inline std::string joined(const std::vector<std::string> &names) {
  std::string s;
  for (const std::string &n : names) s += (s.empty() ? "" : " ") + n;
  return s.empty() ? "-" : s;
}

// The report line of set `set` with the kernels `ran`; empty when the set
// is not registered above.
inline std::string line(const char *set, const std::vector<std::string> &ran) {
  for (const KernelSet &k : kKernelSets) {
    if (std::string_view(k.name) != set) continue;
    std::vector<std::string> lacking;
    for (const std::string &kernel : words(k.kernels)) {
      bool found = false;
      for (const std::string &r : ran) found = found || r == kernel;
      if (!found) lacking.push_back(kernel);
    }
    std::string l = std::string(set) + " " + program_invocation_short_name +
                    ": ran " + joined(ran) + "; lacking: " + joined(lacking);
    if (!lacking.empty()) l += std::string(" (") + kLackingReason + ")";
    return l;
  }
  return {};
}

// Writes the report of this program for `set` (replacing the one of an
// earlier run) and returns whether the set is registered. Without
// VOK_KERNEL_REPORT_DIR nothing is written.
inline bool record(const char *set, const std::vector<std::string> &ran) {
  const std::string l = line(set, ran);
  if (l.empty()) return false;
#ifdef VOK_KERNEL_REPORT_DIR
  const std::string dir = VOK_KERNEL_REPORT_DIR;
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return true;
  const std::string file =
      dir + "/" + set + "." + program_invocation_short_name;
  // Written aside and renamed, so that test cases of one program that run
  // at the same time leave one whole line.
  const std::string part = file + "." + std::to_string(getpid());
  if (FILE *f = std::fopen(part.c_str(), "w")) {
    std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
    std::rename(part.c_str(), file.c_str());
  }
#endif
  return true;
}

// The report of a module whose kernels are vok::Path values: every kernel
// path `available` says this build and CPU can take has run.
template <class Available>
bool record_paths(const char *set, Available available) {
  std::vector<std::string> ran;
  for (vok::Path p : vok::kKernelPaths) {
    if (available(p)) ran.emplace_back(kernel_name(p));
  }
  return record(set, ran);
}

}  // namespace vt::kernel_report

#endif  // VOK_TEST_KERNEL_REPORT_H
