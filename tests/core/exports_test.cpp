// A module of the family exports exactly the host entry points and the
// shared routines of the family, with C linkage, and nothing else. Built
// once for each module.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::set<std::string> defined_dynamic_symbols(const char *path) {
  std::set<std::string> names;
  const std::string cmd =
      std::string("nm -D --defined-only --format=posix '") + path + "'";
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return names;
  char line[512];
  while (fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    const size_t sp = s.find(' ');
    if (sp != std::string::npos) names.insert(s.substr(0, sp));
  }
  pclose(p);
  return names;
}

TEST(Exports, ExactlyTheInterface) {
  const std::set<std::string> expected = {
      // Entry points for the host.
      "_icv_open", "_icv_open_attr", "_icv_close", "_icv_iconvctl",
      "_icv_iconv", "_icv_iconvstr",
      // Descriptor allocation, dispatch and hooks.
      "__icv_open_attr", "__icv_illegal", "__icv_non_identical",
      "__icv_invalid", "__replace_hex", "__replace_invalid",
      // Escape history.
      "__clearbuf", "__putbuf", "__cmpbuf", "__next_of_esc_seq",
      // Encoders, restorers, readers and builders.
      "__replace_hex_wchar", "__replace_invalid_wchar", "__restore_hex_wchar",
      "__restore_hex_ucs", "__replace_hex_ascii", "__replace_invalid_ascii",
      "__restore_hex_ascii", "__replace_hex_iso2022jp",
      "__replace_invalid_iso2022jp", "__replace_hex_utf32",
      "__replace_invalid_utf32", "__get_pckwchar", "__get_eucwchar",
      "__read_eucwchar", "__read_pckwchar"};
  const std::set<std::string> actual = defined_dynamic_symbols(VOK_MODULE_PATH);
  ASSERT_FALSE(actual.empty()) << "could not read " << VOK_MODULE_PATH;
  for (const std::string &name : expected) {
    EXPECT_TRUE(actual.count(name)) << "missing export: " << name;
  }
  for (const std::string &name : actual) {
    EXPECT_TRUE(expected.count(name)) << "unexpected export: " << name;
  }
}

#if !defined(VOK_SANITIZED)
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

// The module needs nothing of the C++ runtime and runs no code of its own
// at load time: the one .init_array entry is the tool chain's frame setup.
TEST(Exports, NoRuntimeDependenciesAndNoConstructors) {
  const std::string path = VOK_MODULE_PATH;
  const std::string needed =
      command_output("readelf -d '" + path + "' | grep NEEDED");
  EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("libstdc++"), std::string::npos) << needed;
  const std::string sections = command_output(
      "readelf -W -S '" + path + "' | grep -E ' \\.(init_array|ctors) '");
  // Size column of "[nr] .init_array INIT_ARRAY addr off size ...".
  const size_t at = sections.find("INIT_ARRAY");
  ASSERT_NE(at, std::string::npos) << sections;
  unsigned long addr = 0, off = 0, size = 0;
  ASSERT_EQ(std::sscanf(sections.c_str() + at, "INIT_ARRAY %lx %lx %lx", &addr,
                        &off, &size),
            3);
  EXPECT_LE(size, 8u) << sections;
}
#endif

// The modules between a locale's bytes and its wide characters.
bool locale_byte_form(const std::string &file) {
  return file == "PCK_TO_wchar_t-PCK.so" || file == "wchar_t-PCK_TO_PCK.so" ||
         file == "eucJP_TO_wchar_t-eucJP.so" ||
         file == "wchar_t-eucJP_TO_eucJP.so";
}

// The host finds a module by its conversion name: FROM_TO_TO.so, with no
// "lib" prefix.
TEST(Exports, FileNameIsTheConversionName) {
  const std::string file = VOK_MODULE_FILE;
  EXPECT_TRUE(file == "UTF-32_TO_wchar_t-PCK.so" ||
              file == "UTF-32_TO_wchar_t-eucJP.so" ||
              file == "wchar_t-PCK_TO_UTF-8.so" ||
              file == "wchar_t-eucJP_TO_UTF-8.so" ||
              file == "wchar_t-PCK_TO_UTF-32.so" ||
              file == "wchar_t-eucJP_TO_UTF-32.so" ||
              file == "UTF-8_TO_wchar_t-PCK.so" ||
              file == "UTF-8_TO_wchar_t-eucJP.so" || locale_byte_form(file))
      << file;
  const std::string path = VOK_MODULE_PATH;
  EXPECT_EQ(path.substr(path.rfind('/') + 1), file);
}

}  // namespace
