// The command line of icvconv.
#ifndef ICVCONV_OPTIONS_H
#define ICVCONV_OPTIONS_H

#include <stddef.h>

#include <string>
#include <vector>

#include "suffixes.h"

namespace icvconv {

// What to do with input that cannot be converted.
enum class policy { kFail, kDiscard, kHex, kReplace, kDrop };

struct options {
  std::string from, to, output;
  bool output_given = false;
  std::vector<std::string> files;
  policy illegal = policy::kFail;     // input illegal in FROM
  policy unmappable = policy::kFail;  // characters without a code in TO
  suffixes suffix;                    // //TRANSLIT, //IGNORE on -t
  bool omit = false;                  // -c: omitting is no error
  bool restore = false, replace_incomplete = false;
  bool verbose = false, silent = false, explain = false, list = false;
  bool help = false, version = false, usage = false;
  size_t bufsize = 65536;
};

// Parses the command line; on a usage error prints the message and
// returns false.
bool parse(int argc, char **argv, options *o);

// The module behaviour word for the options.
int behavior_of(const options &o);

extern const char kHelp[];
extern const char kUsage[];
extern const char kVersion[];

}  // namespace icvconv

#endif  // ICVCONV_OPTIONS_H
