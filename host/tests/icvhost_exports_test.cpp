// libicvhost exports exactly its C API, and needs nothing of the C++
// runtime, so no C++ exception or library type can cross it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Inspects the built shared library from outside, by running nm and readelf through the shell and
// checking the text they print. command_output gathers a command's standard output and gives an
// empty string when the pipe cannot be opened. It drops the exit status, so each test has to
// recognise a failed tool by its output.
std::string command_output(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(HostExports, ExactlyTheCApi) {
  const std::set<std::string> expected = {
      "icvh_open",       "icvh_open_attr",  "icvh_iconv", "icvh_irreversible",
      "icvh_iconvctl",   "icvh_iconvstr",   "icvh_close", "icvh_module_path",
      "icvh_last_error", "icvh_valid_name", "icvh_list",  "icvh_search_path"};
  // The posix format puts the symbol name first on each line, so the text before the first space
  // is the name.
  const std::string table =
      command_output(std::string("nm -D --defined-only --format=posix '") +
                     ICVH_LIBRARY + "'");
  std::set<std::string> actual;
  for (size_t at = 0; at < table.size();) {
    size_t end = table.find('\n', at);
    // A last line without a newline ends at the table's end; at then passes size() and the loop
    // stops.
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(at, end - at);
    if (!line.empty()) actual.insert(line.substr(0, line.find(' ')));
    at = end + 1;
  }
  ASSERT_FALSE(actual.empty()) << "could not read " << ICVH_LIBRARY;
  for (const std::string &name : expected)
    EXPECT_TRUE(actual.count(name)) << "missing export: " << name;
  for (const std::string &name : actual)
    EXPECT_TRUE(expected.count(name)) << "unexpected export: " << name;
}

TEST(HostExports, SonameAndNoCxxRuntime) {
  const std::string dynamic =
      command_output(std::string("readelf -d '") + ICVH_LIBRARY + "'");
  // Empty readelf output fails here, though it would satisfy the absence checks below.
  EXPECT_NE(dynamic.find("Library soname: [libicvhost.so.1]"),
            std::string::npos)
      << dynamic;
#if !defined(ICVH_SANITIZED)
  EXPECT_EQ(dynamic.find("libstdc++"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("libgcc_s"), std::string::npos) << dynamic;
#endif
  EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
  // Searched separately because "RUNPATH" does not contain "RPATH".
  EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
}

}  // namespace
