// icvconv: converts files through a conversion module, in the manner of
// iconv(1). The conversion is a pipeline of stages (pipeline.h) moved by
// one pump (pump.h); this file holds the program around it.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "iconv_stage.h"
#include "icvhost.h"
#include "listing.h"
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

// -v: the ICV_MODULE_PATH entries that are not searched, and why.
int unused_entry(const char *dir, const char *note, void *) {
  if (note)
    fprintf(stderr, "icvconv: ICV_MODULE_PATH entry %s %s\n", dir, note);
  return 0;
}

const char kModulePathHint[] =
    "set ICV_MODULE_PATH=DIR[:DIR...] to search other folders";

// The end of a run under //TRANSLIT (or --unmappable=replace): how many
// characters were replaced; under //IGNORE without -c, exit status 1 when
// anything was omitted, as iconv(1) does.
int report_suffixes(const options &opt, const pump &p,
                    const std::vector<const iconv_stage *> &system_stages) {
  if (opt.unmappable == policy::kReplace && p.irreversible() && !opt.silent)
    fprintf(stderr, "icvconv: %llu character%s replaced\n", p.irreversible(),
            p.irreversible() == 1 ? "" : "s");
  if (!opt.suffix.ignore || opt.omit) return kOk;
  unsigned long long omitted = 0;
  for (const iconv_stage *s : system_stages) omitted += s->omitted();
  if (opt.unmappable == policy::kDrop) omitted += p.irreversible();
  if (!omitted) return kOk;
  if (!opt.silent)
    fprintf(stderr,
            "icvconv: input that cannot be converted was omitted "
            "(%llu character%s or byte%s)\n",
            omitted, omitted == 1 ? "" : "s", omitted == 1 ? "" : "s");
  return kConvError;
}

}  // namespace

int main(int argc, char **argv) {
  hold_standard_descriptors();
  options opt;
  if (!parse(argc, argv, &opt)) return kFatal;
  if (opt.help) return print_and_exit(kHelp);
  if (opt.version) return print_and_exit(kVersion);
  if (opt.usage) return print_and_exit(kUsage);
  if (opt.verbose) icvh_search_path(unused_entry, nullptr);
  if (opt.list) {
    std::string why;
    bool found = list_conversions(opt.verbose, &why);
    if (!close_stdout()) return kFatal;
    if (!found) {
      fprintf(stderr, "icvconv: %s; %s\n", why.c_str(), kModulePathHint);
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
    fprintf(stderr, "icvconv: %s; modules searched in %s; %s\n", why.c_str(),
            searched_folders().c_str(), kModulePathHint);
    return kFatal;
  }
  std::vector<const iconv_stage *> system_stages = pl.system_stages;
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
  if (status == kOk) status = report_suffixes(opt, p, system_stages);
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
