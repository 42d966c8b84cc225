// The loader through its C API: name checks, module lookup, refusal of
// unusable modules, and the iconv(3)-style calls over the real module.

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "icvhost.h"
#include "vok_iconv.h"

namespace {

const icvh_t kBad = reinterpret_cast<icvh_t>(-1);

// A scratch folder, removed with its files at the end of the test.
struct scratch {
  std::string dir;
  scratch() {
    char tmpl[] = "/tmp/icvh_testXXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~scratch() {
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  std::string put(const std::string &name, const std::string &bytes) {
    std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

// Sets ICV_MODULE_PATH for the life of the object, then restores the value
// the test started with (the build's module folder).
struct module_path {
  std::string saved;
  bool had;
  explicit module_path(const std::string &v) {
    const char *old = getenv("ICV_MODULE_PATH");
    had = old != nullptr;
    if (had) saved = old;
    setenv("ICV_MODULE_PATH", v.c_str(), 1);
  }
  ~module_path() {
    if (had)
      setenv("ICV_MODULE_PATH", saved.c_str(), 1);
    else
      unsetenv("ICV_MODULE_PATH");
  }
};

// Output of a shell command.
std::string run(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool copy_file(const std::string &from, const std::string &to) {
  return system(("cp '" + from + "' '" + to + "'").c_str()) == 0;
}

int note_entry(const char *dir, const char *note, void *ctx) {
  static_cast<std::string *>(ctx)->append(std::string(dir) + "|" +
                                          (note ? note : "") + ";");
  return 0;
}

std::string u32(std::initializer_list<uint32_t> cps) {
  std::string s;
  for (uint32_t c : cps)
    for (int i = 0; i < 4; ++i) s += static_cast<char>((c >> (8 * i)) & 0xFF);
  return s;
}

TEST(LoaderNames, RefusesNamesThatCouldLeaveTheModuleFolders) {
  const char *refused[] = {"../x", "a/b",  "/etc/passwd", "..",  ".hidden",
                           "a..b", "a b",  "x\n",         "",    "é",
                           "a*",   "a\\b", "a;b",         "$(x)"};
  for (const char *name : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(icvh_valid_name(name), 0);
    errno = 0;
    EXPECT_EQ(icvh_open("wchar_t-PCK", name), kBad);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(strstr(icvh_last_error(), "refused"), nullptr);
    EXPECT_EQ(icvh_open(name, "UTF-32"), kBad);
    EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(icvh_valid_name(std::string(ICVH_NAME_MAX + 1, 'A').c_str()), 0);
  EXPECT_EQ(icvh_valid_name(nullptr), 0);

  const char *accepted[] = {"UTF-32", "wchar_t-PCK", "ISO_8859-1:1987",
                            "UTF-7+x", "EUC.JP"};
  for (const char *name : accepted) EXPECT_EQ(icvh_valid_name(name), 1) << name;
  EXPECT_EQ(icvh_valid_name(std::string(ICVH_NAME_MAX, 'A').c_str()), 1);
}

TEST(LoaderNames, TraversalNameDoesNotReachAModuleOutsideTheFolders) {
  // A loadable module sits next to the module folder; a name climbing up
  // to it must be refused, not found.
  scratch s;
  std::string inner = s.dir + "/modules";
  ASSERT_EQ(mkdir(inner.c_str(), 0755), 0);
  std::string cmd = std::string("cp '") + ICVH_MODULE_FILE + "' '" + s.dir +
                    "/UTF-32_TO_evil.so'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  module_path mp(inner);
  EXPECT_EQ(icvh_open("../evil", "UTF-32"), kBad);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(icvh_open("x", "../UTF-32"), kBad);
  EXPECT_EQ(errno, EINVAL);
}

TEST(LoaderModules, UnknownConversionIsEinvalWithMessage) {
  errno = 0;
  EXPECT_EQ(icvh_open("NOSUCH", "UTF-32"), kBad);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_NE(strstr(icvh_last_error(), "UTF-32_TO_NOSUCH.so"), nullptr)
      << icvh_last_error();
  size_t in = 0, out = 0;
  EXPECT_EQ(icvh_iconvstr("NOSUCH", "UTF-32", nullptr, &in, nullptr, &out, 0),
            static_cast<size_t>(-1));
  EXPECT_EQ(errno, EINVAL);
}

TEST(LoaderModules, ModuleLackingAnEntryPointIsRefused) {
  module_path mp(ICVH_STUB_DIR);
  errno = 0;
  EXPECT_EQ(icvh_open("LACKING", "STUB"), kBad);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_NE(strstr(icvh_last_error(), "lacks the entry point _icv_iconvstr"),
            nullptr)
      << icvh_last_error();
}

TEST(LoaderModules, FileThatIsNotASharedObjectIsRefused) {
  scratch s;
  s.put("JUNK_TO_X.so", "not an ELF file\n");
  module_path mp(s.dir);
  errno = 0;
  EXPECT_EQ(icvh_open("X", "JUNK"), kBad);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_NE(strstr(icvh_last_error(), "cannot load module"), nullptr);
}

TEST(LoaderModules, EnvironmentFoldersComeFirst) {
  // A broken module of the real name on ICV_MODULE_PATH hides the built one.
  scratch s;
  std::string cmd = std::string("cp '") + ICVH_STUB_DIR +
                    "/STUB_TO_LACKING.so' '" + s.dir +
                    "/UTF-32_TO_wchar_t-PCK.so'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  {
    module_path mp(std::string("::") + s.dir + ":/nonexistent");
    EXPECT_EQ(icvh_open("wchar_t-PCK", "UTF-32"), kBad);
    EXPECT_NE(strstr(icvh_last_error(), s.dir.c_str()), nullptr);
  }
  icvh_t cd = icvh_open("wchar_t-PCK", "UTF-32");  // built folder again
  ASSERT_NE(cd, kBad) << icvh_last_error();
  icvh_close(cd);
}

TEST(LoaderModules, NamesMatchTheModuleFileIgnoringCase) {
  icvh_t cd = icvh_open("WCHAR_T-pck", "utf-32");
  ASSERT_NE(cd, kBad) << icvh_last_error();
  EXPECT_NE(strstr(icvh_module_path(cd), "UTF-32_TO_wchar_t-PCK.so"), nullptr);
  icvh_close(cd);
}

TEST(LoaderSearch, RelativeEntriesAreSkippedAndReported) {
  // A module reachable only through relative entries from the current
  // folder must not be loaded; the same folder named absolutely is.
  scratch s;
  ASSERT_EQ(mkdir((s.dir + "/rel").c_str(), 0755), 0);
  ASSERT_TRUE(copy_file(ICVH_MODULE_FILE, s.dir + "/rel/UTF-32_TO_REL.so"));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(s.dir.c_str()), 0);
  {
    module_path mp("rel:./rel::rel/.:" + s.dir + "//");
    errno = 0;
    EXPECT_EQ(icvh_open("REL", "UTF-32"), kBad);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(strstr(icvh_last_error(),
                     "; ICV_MODULE_PATH \"rel\" skipped: not an absolute path"),
              nullptr)
        << icvh_last_error();
    std::string seen;
    int n = icvh_search_path(note_entry, &seen);
    const std::string skipped = "|skipped: not an absolute path;";
    EXPECT_EQ(seen.substr(0, seen.find(s.dir)),
              "rel" + skipped + "./rel" + skipped + "rel/." + skipped)
        << seen;
    // The absolute entry, trailing slashes removed, then the installed
    // folder next to the library.
    EXPECT_NE(seen.find(s.dir + "|;"), std::string::npos) << seen;
    EXPECT_EQ(n, 2) << seen;
  }
  {
    module_path mp(s.dir + "/rel");
    icvh_t cd = icvh_open("REL", "UTF-32");
    EXPECT_NE(cd, kBad) << icvh_last_error();
    if (cd != kBad) icvh_close(cd);
  }
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(LoaderSearch, InstalledFolderIsFoundFromWhereTheLibraryIs) {
  // A copy of the library in <tree>/lib with a module in its module folder:
  // a program loading that copy finds the module without ICV_MODULE_PATH,
  // and nothing of the build tree.
  scratch s;
  const std::string lib = s.dir + "/lib", mods = lib + "/" ICVH_MODULE_SUBDIR;
  ASSERT_EQ(system(("mkdir -p '" + mods + "'").c_str()), 0);
  ASSERT_TRUE(copy_file(ICVH_LIBRARY_FILE, lib + "/" ICVH_LIBRARY_SONAME));
  ASSERT_TRUE(copy_file(ICVH_MODULE_FILE, mods + "/UTF-32_TO_wchar_t-PCK.so"));
  const std::string out = run("env -u ICV_MODULE_PATH LD_LIBRARY_PATH='" + lib +
                              "' '" + ICVH_PROBE + "' UTF-32 wchar_t-PCK");
  EXPECT_EQ(out, "secure 0\ndir " + mods + "\nconv UTF-32 wchar_t-PCK " + mods +
                     "/UTF-32_TO_wchar_t-PCK.so\nopen UTF-32 " +
                     "wchar_t-PCK ok\n");
}

TEST(LoaderSearch, ManyRepeatedEntriesAreSearchedOnceInOrder) {
  // 16,000 entries naming 3,000 folders, each again later (some with a
  // trailing slash), then the build's module folder: every folder is
  // searched once, where it first appears, and the module is still found.
  const std::string modules = getenv("ICV_MODULE_PATH");
  std::string value, want;
  for (int i = 0; i < 16000; ++i) {
    std::string d = "/nonexistent/icvh" + std::to_string(i % 3000);
    value += d + (i % 7 == 0 ? "/:" : ":");
    if (i < 3000) want += d + "|;";
  }
  want += modules + "|;";
  module_path mp(value + modules + ":" + modules + "/");
  std::string seen;
  int n = icvh_search_path(note_entry, &seen);
  EXPECT_EQ(seen.substr(0, want.size()), want);
  EXPECT_GE(n, 3001);
  EXPECT_LE(n, 3002);  // and the installed folder, when there is one
  icvh_t cd = icvh_open("wchar_t-PCK", "UTF-32");
  ASSERT_NE(cd, kBad) << icvh_last_error();
  EXPECT_EQ(std::string(icvh_module_path(cd)),
            modules + "/UTF-32_TO_wchar_t-PCK.so");
  icvh_close(cd);
}

TEST(LoaderSearch, RaisedPrivilegesIgnoreTheVariable) {
  // A set-group-ID copy of a program: the folder its caller names in
  // ICV_MODULE_PATH is not searched, so a module planted there is not run
  // with the program's privileges. The same copy without the bit uses it.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a set-group-ID copy";
  scratch s;
  ASSERT_EQ(mkdir((s.dir + "/plant").c_str(), 0755), 0);
  ASSERT_TRUE(copy_file(ICVH_MODULE_FILE, s.dir + "/plant/UTF-32_TO_X.so"));
  const std::string probe = s.dir + "/probe";
  ASSERT_TRUE(copy_file(ICVH_PROBE, probe));
  ASSERT_EQ(chmod(s.dir.c_str(), 0755), 0);
  const std::string cmd =
      "ICV_MODULE_PATH='" + s.dir + "/plant' '" + probe + "' UTF-32 X";
  std::string plain = run(cmd);
  EXPECT_NE(plain.find("open UTF-32 X ok"), std::string::npos) << plain;

  ASSERT_EQ(chown(probe.c_str(), 0, 65534), 0);
  ASSERT_EQ(chmod(probe.c_str(), 02755), 0);
  std::string raised = run(cmd);
  if (raised.rfind("secure 1", 0) != 0)
    GTEST_SKIP() << "set-group-ID bit has no effect here: " << raised;
  EXPECT_EQ(raised.find("open UTF-32 X ok"), std::string::npos) << raised;
  EXPECT_EQ(raised.find("conv UTF-32 X"), std::string::npos) << raised;
  EXPECT_NE(raised.find("ignored: the program runs with raised privileges"),
            std::string::npos)
      << raised;
}

int collect(const char *from, const char *to, const char *, void *ctx) {
  static_cast<std::string *>(ctx)->append(std::string(from) + ">" + to + ";");
  return 0;
}

TEST(LoaderModules, ListReportsUsableNamesOnce) {
  scratch s;
  s.put("A_TO_B.so", "x");
  s.put("bad name_TO_B.so", "x");  // refused name: not listed
  s.put("README", "x");
  std::string cmd = std::string("cp '") + ICVH_MODULE_FILE + "' '" + s.dir +
                    "/'";  // the same conversion again
  ASSERT_EQ(system(cmd.c_str()), 0);
  module_path mp(s.dir);
  std::string seen;
  int n = icvh_list(collect, &seen);
  // The scratch folder first, then the build's own modules (its library
  // finds them where an installed one finds its own), each conversion once.
  EXPECT_EQ(seen.rfind("A>B;UTF-32>wchar_t-PCK;", 0), 0u) << seen;
  EXPECT_EQ(seen.find("UTF-32>wchar_t-PCK;", 5), std::string::npos) << seen;
  EXPECT_EQ(n, static_cast<int>(std::count(seen.begin(), seen.end(), ';')));
}

// ---- The calls over the real module ---------------------------------------

TEST(HostCalls, ConvertReturnsPerCallCountsAndPosixCursors) {
  icvh_t cd = icvh_open("wchar_t-PCK", "UTF-32");
  ASSERT_NE(cd, kBad) << icvh_last_error();
  std::string in = u32({0x41, 0x20AC});  // A, then a character without code
  char out[16];
  char *ip = in.data(), *op = out;
  size_t il = in.size(), ol = sizeof out;
  EXPECT_EQ(icvh_iconv(cd, &ip, &il, &op, &ol), 1u);
  EXPECT_EQ(il, 0u);
  EXPECT_EQ(ol, 8u);
  EXPECT_EQ(std::string(out, 8), u32({0x41, 0x3F}));
  // A second call with one more: one for this call, two in all.
  ip = in.data() + 4;
  il = 4;
  op = out;
  ol = sizeof out;
  EXPECT_EQ(icvh_iconv(cd, &ip, &il, &op, &ol), 1u);
  EXPECT_EQ(icvh_irreversible(cd), 2u);

  // No room: E2BIG, cursors at the unit.
  ip = in.data();
  il = in.size();
  op = out;
  ol = 6;
  EXPECT_EQ(icvh_iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
  EXPECT_EQ(errno, E2BIG);
  EXPECT_EQ(il, 4u);
  EXPECT_EQ(ol, 2u);

  // Illegal unit: EILSEQ, nothing consumed.
  std::string bad = u32({0xD800});
  ip = bad.data();
  il = 4;
  op = out;
  ol = sizeof out;
  EXPECT_EQ(icvh_iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
  EXPECT_EQ(errno, EILSEQ);
  EXPECT_EQ(il, 4u);

  // End of input: resets, returns 0, writes nothing.
  op = out;
  ol = sizeof out;
  EXPECT_EQ(icvh_iconv(cd, nullptr, nullptr, &op, &ol), 0u);
  EXPECT_EQ(ol, sizeof out);
  EXPECT_EQ(icvh_close(cd), 0);
}

TEST(HostCalls, OpenAttrAndControlRequestsReachTheModule) {
  const int word = CONV_NON_IDENTICAL_DISCARD | CONV_ILLEGAL_REPLACE_HEX;
  icvh_t cd = icvh_open_attr("wchar_t-PCK", "UTF-32", word);
  ASSERT_NE(cd, kBad);
  int arg = 0;
  EXPECT_EQ(icvh_iconvctl(cd, ICV_CTL_GET_BEHAVIOR, &arg), word);
  EXPECT_EQ(arg, word);
  EXPECT_EQ(icvh_iconvctl(cd, ICV_CTL_SET_TRANSLIT, &arg), -1);
  EXPECT_EQ(errno, ENOTSUP);
  // Refused before the module: a null argument for any request, and a
  // request the interface does not have (the module itself returns 0).
  for (int request : {ICV_CTL_GET_BEHAVIOR, ICV_CTL_SET_BEHAVIOR,
                      ICV_CTL_SET_TRANSLIT, ICV_CTL_GET_INDICATOR}) {
    errno = 0;
    EXPECT_EQ(icvh_iconvctl(cd, request, nullptr), -1) << request;
    EXPECT_EQ(errno, EINVAL) << request;
  }
  for (int request : {0, 8, -1, 0x7FFFFFFF}) {
    arg = 77;
    errno = 0;
    EXPECT_EQ(icvh_iconvctl(cd, request, &arg), -1) << request;
    EXPECT_EQ(errno, EINVAL) << request;
    EXPECT_EQ(arg, 77) << request;
  }
  EXPECT_NE(strstr(icvh_last_error(), "unknown control request"), nullptr);
  EXPECT_EQ(icvh_iconvctl(cd, ICV_CTL_GET_BEHAVIOR, &arg), word);
  // The discard bit takes effect: U+FF5E vanishes.
  std::string in = u32({0xFF5E, 0x42});
  char out[16];
  char *ip = in.data(), *op = out;
  size_t il = in.size(), ol = sizeof out;
  EXPECT_EQ(icvh_iconv(cd, &ip, &il, &op, &ol), 1u);
  EXPECT_EQ(std::string(out, sizeof out - ol), u32({0x42}));
  icvh_close(cd);
  EXPECT_EQ(icvh_close(nullptr), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(HostCalls, OneShotStringConversion) {
  std::string in = u32({0x41, 0x0, 0x42});
  char out[32];
  size_t il = in.size(), ol = sizeof out;
  EXPECT_EQ(icvh_iconvstr("wchar_t-PCK", "UTF-32", in.data(), &il, out, &ol,
                          ICV_STR_IGNORE_NULL),
            0u);
  EXPECT_EQ(il, 0u);
  EXPECT_EQ(std::string(out, sizeof out - ol), u32({0x41, 0x0, 0x42}));
  il = in.size();
  ol = sizeof out;
  EXPECT_EQ(icvh_iconvstr("wchar_t-PCK", "UTF-32", in.data(), &il, out, &ol, 0),
            0u);
  EXPECT_EQ(il, 8u);  // stopped at the NUL
  EXPECT_EQ(ol, sizeof out - 4);
}

}  // namespace
