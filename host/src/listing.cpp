// The list of conversions (see listing.h). A conversion is listed when the
// pipeline for it can be built: the modules found, and the encodings the
// system iconv offers around them (the common ones are tried; any other
// the system knows works the same way), so every line converts.
#include "listing.h"

#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

#include "icvhost.h"
#include "names.h"
#include "options.h"
#include "pipeline.h"

namespace icvconv {
namespace {

struct module_file {
  std::string from, to, path;
};

int collect(const char *from, const char *to, const char *path, void *ctx) {
  static_cast<std::vector<module_file> *>(ctx)->push_back({from, to, path});
  return 0;
}

// Encodings of the system iconv tried on the far side of a module.
const char *const kSystemEncodings[] = {
    "UTF-8",     "UTF-16",      "UTF-16LE",   "UTF-16BE", "UTF-32",
    "UTF-32LE",  "UTF-32BE",    "SHIFT_JIS",  "CP932",    "EUC-JP",
    "EUC-JP-MS", "ISO-2022-JP", "ISO-8859-1", "ASCII"};

void add_name(std::vector<std::string> *names, const std::string &n) {
  for (const auto &m : *names)
    if (strcasecmp(m.c_str(), n.c_str()) == 0) return;
  names->push_back(n);
}

int add_folder(const char *dir, const char *note, void *ctx) {
  if (note) return 0;
  auto *s = static_cast<std::string *>(ctx);
  struct stat st;
  bool there = stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
  *s += (s->empty() ? "" : ", ") + std::string(dir) +
        (there ? "" : " (no such folder)");
  return 0;
}

}  // namespace

std::string searched_folders() {
  std::string s;
  icvh_search_path(add_folder, &s);
  return s.empty() ? "no folder (the library's own folder is unknown)" : s;
}

bool list_conversions(bool verbose, std::string *why) {
  std::vector<module_file> modules;
  icvh_list(collect, &modules);
  if (modules.empty()) {
    *why = "no conversion modules found in " + searched_folders();
    return false;
  }
  std::vector<std::string> names;
  for (const auto &m : modules) {
    // A plain UTF-32 out is the system iconv's, listed with its route below.
    if (plain_utf32_output(m.to)) {
      add_name(&names, icvnames::canonical(m.from.c_str()));
      continue;
    }
    printf("%s -> %s", m.from.c_str(), m.to.c_str());
    if (verbose) printf("\tdirect\tmodule %s", m.path.c_str());
    printf("\n");
    add_name(&names, icvnames::canonical(m.from.c_str()));
    add_name(&names, icvnames::canonical(m.to.c_str()));
  }
  for (const char *e : kSystemEncodings) add_name(&names, e);
  for (const auto &from : names) {
    for (const auto &to : names) {
      if (strcasecmp(from.c_str(), to.c_str()) == 0) continue;
      bool module = false;
      for (const auto &m : modules)
        module |= strcasecmp(m.from.c_str(), from.c_str()) == 0 &&
                  strcasecmp(m.to.c_str(), to.c_str()) == 0 &&
                  !plain_utf32_output(m.to);
      if (module) continue;
      options o;
      o.from = from;
      o.to = to;
      pipeline p;
      std::string ignored;
      if (!build_pipeline(o, &p, &ignored)) continue;
      printf("%s -> %s", from.c_str(), to.c_str());
      if (verbose)
        printf("\t%s\t%s", p.system_stages.empty() ? "modules" : "glibc",
               p.route.c_str());
      printf("\n");
    }
  }
  return true;
}

}  // namespace icvconv
