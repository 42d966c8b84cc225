// Removal of icvconv's temporary output file when a signal ends the
// program (SIGINT, SIGTERM, SIGHUP, SIGPIPE), so that an interrupted run
// leaves no .icvconv-XXXXXX behind.
#ifndef ICVCONV_TEMP_REMOVAL_H
#define ICVCONV_TEMP_REMOVAL_H

namespace icvconv {

// From now on, such a signal unlinks path before it ends the program with
// its default action. path must stay valid until forget_temp(). Signals
// that were ignored when the program started stay ignored.
void remove_temp_on_signal(const char *path);

// The temporary file is gone (renamed or removed): a signal only ends the
// program.
void forget_temp();

}  // namespace icvconv

#endif  // ICVCONV_TEMP_REMOVAL_H
