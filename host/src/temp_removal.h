// Removal of icvconv's temporary output file when a signal ends the
// program (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ), so that an interrupted
// run leaves no .icvconv-XXXXXX behind.
#ifndef ICVCONV_TEMP_REMOVAL_H
#define ICVCONV_TEMP_REMOVAL_H

#include <string>

namespace icvconv {

// Makes a temporary file as make_temp() does (output_file.h) and from then
// on, until forget_temp(), such a signal unlinks it before it ends the
// program with its default action; the signals wait while the file is
// made, so none comes between. *path must stay as it is until then.
// Signals that were ignored when the program started stay ignored.
int make_temp_removed_on_signal(const std::string &folder, std::string *path);

// The temporary file is gone (renamed or removed): a signal only ends the
// program.
void forget_temp();

}  // namespace icvconv

#endif  // ICVCONV_TEMP_REMOVAL_H
