// icvconv -l: every conversion icvconv can run, one "FROM -> TO" a line
// (with -v, whether it is direct or goes through the system iconv, and the
// stages it runs).
#ifndef ICVCONV_LISTING_H
#define ICVCONV_LISTING_H

#include <string>

namespace icvconv {

// Prints the list on standard output; false when no module was found, with
// the folders searched in *why.
bool list_conversions(bool verbose, std::string *why);

// The folders searched for modules, for messages: "DIR, DIR (no such
// folder)", or a note that there is none.
std::string searched_folders();

}  // namespace icvconv

#endif  // ICVCONV_LISTING_H
