// icvconv: converts files through a conversion module, in the manner of
// iconv(1). The conversion is a pipeline of stages (pipeline.h) moved by
// one pump (pump.h); this file holds the program around it.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "icvhost.h"
#include "options.h"
#include "output.h"
#include "pipeline.h"
#include "progress.h"
#include "pump.h"

using namespace icvconv;

namespace {

// A standard descriptor closed at start is held by /dev/null opened the
// wrong way round, so that no file opened later takes its number and a
// read or write through it still fails.
void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

// Ends what was printed on standard output; false after a message.
bool close_stdout() {
  bool ok = fflush(stdout) == 0 && !ferror(stdout);
  int e = errno;
  if (fclose(stdout) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok)
    fprintf(stderr, "icvconv: cannot write standard output: %s\n", strerror(e));
  return ok;
}

int print_and_exit(const char *text) {
  fputs(text, stdout);
  return close_stdout() ? kOk : kFatal;
}

int list_one(const char *from, const char *to, const char *path, void *ctx) {
  bool verbose = *static_cast<bool *>(ctx);
  if (verbose)
    printf("%s -> %s\t%s\n", from, to, path);
  else
    printf("%s -> %s\n", from, to);
  return 0;
}

// -v: the ICV_MODULE_PATH entries that are not searched, and why.
int unused_entry(const char *dir, const char *note, void *) {
  if (note)
    fprintf(stderr, "icvconv: ICV_MODULE_PATH entry %s %s\n", dir, note);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  hold_standard_descriptors();
  options opt;
  if (!parse(argc, argv, &opt)) return kFatal;
  if (opt.help) return print_and_exit(kHelp);
  if (opt.version) return print_and_exit(kVersion);
  if (opt.verbose) icvh_search_path(unused_entry, nullptr);
  if (opt.list) {
    bool v = opt.verbose;
    int n = icvh_list(list_one, &v);
    if (!close_stdout()) return kFatal;
    if (n == 0) {
      fprintf(stderr, "icvconv: no conversion modules found\n");
      return kFatal;
    }
    return kOk;
  }
  for (const std::string *name : {&opt.from, &opt.to}) {
    if (!icvh_valid_name(name->c_str())) {
      fprintf(stderr, "icvconv: refused encoding name \"%s\"\n", name->c_str());
      return kFatal;
    }
  }

  pipeline pl;
  std::string why;
  if (!build_pipeline(opt, &pl, &why)) {
    fprintf(stderr, "icvconv: %s\n", why.c_str());
    return kFatal;
  }
  progress prog(!opt.explain && isatty(2));
  output out(prog);
  if (opt.output_given && !out.open(opt.output)) return kFatal;
  pump p(std::move(pl.stages), opt.bufsize, out, prog, opt.silent);

  if (opt.files.empty()) opt.files.emplace_back("-");
  int status = kOk;
  for (const auto &f : opt.files) {
    int fd = 0;
    std::string name = "standard input";
    if (f != "-") {
      name = f;
      fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        prog.message("cannot open %s: %s", f.c_str(), strerror(errno));
        status = kFatal;
        continue;
      }
    }
    // Standard output appended to an input would read its own output
    // until the disk is full.
    if (out.same(fd)) {
      prog.message("cannot convert %s: input file is output file",
                   name.c_str());
      if (fd != 0) close(fd);
      status = kFatal;
      continue;
    }
    exit_status st = p.convert(fd, name);
    if (fd != 0) close(fd);
    if (st > status) status = st;
    // A conversion error ends the run, as iconv(1) does; a failed write
    // leaves nothing worth going on for.
    if (st != kOk) break;
  }
  prog.clear();
  if (opt.verbose)
    fprintf(stderr, "icvconv: %llu irreversible conversions\n",
            p.irreversible());
  // Exit 1 keeps what was converted before the error, as iconv(1) does;
  // any exit 2 (also an input file that could not be read) keeps an -o
  // file as it was.
  bool keep = status != kFatal && !out.failed();
  if (!out.close(keep) && keep) status = kFatal;
  if (out.failed()) status = kFatal;
  return status;
}
