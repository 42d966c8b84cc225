// Command-line parsing and help text of icvconv.
#include "options.h"

#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vok_iconv.h"

namespace icvconv {

// options.h declares this array extern, which gives it external linkage although it is const. The
// text repeats values kept elsewhere: the default of options::bufsize, the lower limit parse()
// puts on --buffer and the names policy_of() accepts. Change them together.
const char kHelp[] =
    "Usage: icvconv -f FROM -t TO [OPTION...] [FILE...]\n"
    "Converts FILEs (standard input when none or \"-\") from FROM to TO.\n"
    "\n"
    "  -f, --from-code=NAME   input encoding (UTF-32, or anything the\n"
    "                         system iconv knows, e.g. UTF-8, EUC-JP)\n"
    "  -t, --to-code=NAME     output encoding (e.g. wchar_t-PCK); with\n"
    "                         //TRANSLIT a character without a code in TO\n"
    "                         becomes ? and the count is reported, with\n"
    "                         //IGNORE what cannot be converted is omitted\n"
    "                         and the exit status is 1\n"
    "  -o, --output=FILE      write to FILE instead of standard output\n"
    "  -l, --list             list the conversions icvconv can run (with\n"
    "                         -v, the route of each)\n"
    "  -c                     omit what cannot be converted (same as\n"
    "                         --illegal=discard --unmappable=discard)\n"
    "      --illegal=POLICY   illegal input: fail (default), discard,\n"
    "                         hex (IL--XX per byte), replace (? per byte)\n"
    "      --unmappable=POLICY  characters without a code in TO:\n"
    "                         fail (default), replace (?, counted),\n"
    "                         discard, hex (NI--XX per byte), drop\n"
    "      --restore-hex      turn IL--XX / NI--XX notation in the input\n"
    "                         back into the byte it names\n"
    "      --replace-incomplete  an incomplete character at the end of\n"
    "                         the input becomes ? instead of an error\n"
    "      --explain          one line per input character (or wide-\n"
    "                         character unit) instead of the converted\n"
    "                         stream\n"
    "  -v, --verbose          report the number of irreversible\n"
    "                         conversions, and the ICV_MODULE_PATH entries\n"
    "                         not used, on standard error\n"
    "  -s, --silent           no messages about characters that cannot\n"
    "                         be converted (the exit status still tells)\n"
    "      --buffer=BYTES     buffer size (default 65536, at least 16)\n"
    "  -h, -?, --help         show this help\n"
    "      --usage            show a short usage message\n"
    "  -V, --version          show the version\n"
    "\n"
    "Exit status: 0 success, 1 input that cannot be converted, 2 usage\n"
    "error (iconv(1) gives 64 for an unknown option), unreadable or\n"
    "unwritable file, or unknown conversion.\n"
    "Modules are searched in $ICV_MODULE_PATH, then the installed folder.\n";

const char kUsage[] =
    "Usage: icvconv [-lcsvV?] [-f NAME] [-t NAME[//TRANSLIT][//IGNORE]]\n"
    "               [-o FILE] [--from-code=NAME] [--to-code=NAME] [--list]\n"
    "               [--output=FILE] [--illegal=POLICY] [--unmappable=POLICY]\n"
    "               [--restore-hex] [--replace-incomplete] [--explain]\n"
    "               [--buffer=BYTES] [--silent] [--verbose] [--help]\n"
    "               [--usage] [--version] [FILE...]\n";

// Joined by the preprocessor's string concatenation, so ICVCONV_VERSION has to be a string
// literal.
const char kVersion[] = "icvconv " ICVCONV_VERSION "\n";

namespace {

// fmt is a printf format with exactly one %s, which arg fills. Text from the command line is
// passed as arg, so a % typed by the user is printed as it is.
void usage_error(const char *fmt, const char *arg) {
  fprintf(stderr, "icvconv: ");
  fprintf(stderr, fmt, arg);
  fprintf(stderr, "\nTry 'icvconv --help' for more information.\n");
}

// The match is exact and case-sensitive, and an unknown name leaves *p as it was. The illegal flag
// tells which option is being read: drop is taken for --unmappable, while --illegal=drop is
// refused.
bool policy_of(bool illegal, const char *v, policy *p) {
  std::string s(v);
  if (s == "fail")
    *p = policy::kFail;
  else if (s == "discard")
    *p = policy::kDiscard;
  else if (s == "hex")
    *p = policy::kHex;
  else if (s == "replace")
    *p = policy::kReplace;
  else if (s == "drop" && !illegal)
    *p = policy::kDrop;
  else
    return false;
  return true;
}

// Takes the suffixes off -f (where they mean nothing, as in iconv(1)) and
// -t, and sets the policies they stand for where no option set them.
bool apply_suffixes(options *o, bool illegal_given, bool unmappable_given) {
  suffixes from_sfx;
  std::string bad;
  // Each name is both source and destination, so the fields lose their suffixes in place. -f is
  // split first; if that fails, -t is not looked at and bad belongs to -f.
  if (!split_suffixes(o->from, &o->from, &from_sfx, &bad) ||
      !split_suffixes(o->to, &o->to, &o->suffix, &bad)) {
    usage_error("unknown suffix '//%s' (TRANSLIT and IGNORE are known)",
                bad.c_str());
    return false;
  }
  // TRANSLIT wins over IGNORE for characters without a code: //TRANSLIT//IGNORE gives unmappable
  // kReplace and illegal kDiscard, //IGNORE alone gives kDrop and kDiscard.
  if (o->suffix.translit && !unmappable_given) o->unmappable = policy::kReplace;
  if (o->suffix.ignore) {
    if (!illegal_given) o->illegal = policy::kDiscard;
    // Dropped characters are counted, so that the end can tell.
    if (!unmappable_given && !o->suffix.translit) o->unmappable = policy::kDrop;
  }
  return true;
}

}  // namespace

// Policies without a case add no bit and leave the module to its default handling. For example,
// --illegal=hex --unmappable=replace yields CONV_ILLEGAL_REPLACE_HEX alone.
int behavior_of(const options &o) {
  int b = 0;
  switch (o.illegal) {
    case policy::kDiscard:
      b |= CONV_ILLEGAL_DISCARD;
      break;
    case policy::kHex:
      b |= CONV_ILLEGAL_REPLACE_HEX;
      break;
    case policy::kReplace:
      b |= CONV_REPLACE_INVALID;
      break;
    default:
      break;
  }
  switch (o.unmappable) {
    case policy::kDiscard:
      b |= CONV_NON_IDENTICAL_DISCARD;
      break;
    case policy::kHex:
      b |= CONV_NON_IDENTICAL_REPLACE_HEX;
      break;
    case policy::kDrop:
    case policy::kFail:  // found by the host: the module writes nothing
      // kDrop and kFail look the same in this word. append_module() therefore passes kFail to
      // module_stage::open() as a separate argument.
      b |= CONV_NON_IDENTICAL_TRANSLIT;
      break;
    default:
      break;
  }
  // add_chain() masks the restore bits off again for the module at the end of a chain.
  if (o.restore) b |= CONV_ILLEGAL_RESTORE_HEX | CONV_NON_IDENTICAL_RESTORE_HEX;
  // --illegal=replace sets this bit too; giving both options changes nothing more.
  if (o.replace_incomplete) b |= CONV_REPLACE_INVALID;
  return b;
}

// The loop records options in command-line order, a later one overwriting an earlier one; checks
// that need the whole line follow it. Fields no option names keep their values and files are
// appended, so *o should be freshly constructed. When this returns false the message is already
// printed.
bool parse(int argc, char **argv, options *o) {
  enum {
    // Starts above the range of a char, so that the codes of long-only options cannot clash with
    // an option letter, '?' or ':'.
    kIllegal = 256,
    kUnmappable,
    kRestore,
    kReplaceIncomplete,
    kExplain,
    kBuffer,
    kUsageOpt
  };
  static const struct option longs[] = {
      {"from-code", required_argument, nullptr, 'f'},
      {"to-code", required_argument, nullptr, 't'},
      {"output", required_argument, nullptr, 'o'},
      {"list", no_argument, nullptr, 'l'},
      {"verbose", no_argument, nullptr, 'v'},
      {"silent", no_argument, nullptr, 's'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"usage", no_argument, nullptr, kUsageOpt},
      {"illegal", required_argument, nullptr, kIllegal},
      {"unmappable", required_argument, nullptr, kUnmappable},
      {"restore-hex", no_argument, nullptr, kRestore},
      {"replace-incomplete", no_argument, nullptr, kReplaceIncomplete},
      {"explain", no_argument, nullptr, kExplain},
      {"buffer", required_argument, nullptr, kBuffer},
      {nullptr, 0, nullptr, 0}};
  // Silences getopt_long's own messages; usage_error() prints them in the program's form.
  opterr = 0;
  // The scan position is a global of getopt, so it is set back to the first argument.
  optind = 1;
  bool illegal_given = false, unmappable_given = false;
  int c;
  // The leading ':' makes a missing argument come back as ':' and not as '?'. Unless
  // POSIXLY_CORRECT is set, glibc moves operands behind the options while scanning, so files may
  // stand before options.
  while ((c = getopt_long(argc, argv, ":f:t:o:lcvsVh?", longs, nullptr)) !=
         -1) {
    switch (c) {
      case 'f':
        o->from = optarg;
        break;
      case 't':
        o->to = optarg;
        break;
      case 'o':
        // "--output=" counts as having an argument, an empty one, so getopt_long lets it through.
        if (!*optarg) {
          usage_error("%s", "empty output file name");
          return false;
        }
        o->output = optarg;
        o->output_given = true;
        break;
      case 'l':
        o->list = true;
        break;
      case 'c':
        // The given flags stay false here, so a suffix still has its say: -c with -t X//IGNORE
        // ends with unmappable kDrop, not kDiscard. omit stays set even when a later --illegal or
        // --unmappable replaces a policy.
        o->omit = true;
        o->illegal = policy::kDiscard;
        o->unmappable = policy::kDiscard;
        break;
      case 'v':
        o->verbose = true;
        break;
      case 's':
        o->silent = true;
        break;
      case 'h':
        // Returns at once, as do --version and --usage: the rest of the line is not checked, and
        // -f and -t may be absent. An error before this option has already ended the parse.
        o->help = true;
        return true;
      case 'V':
        o->version = true;
        return true;
      case kUsageOpt:
        o->usage = true;
        return true;
      case kIllegal:
        illegal_given = true;
        if (!policy_of(true, optarg, &o->illegal)) {
          usage_error("invalid --illegal policy '%s'", optarg);
          return false;
        }
        break;
      case kUnmappable:
        unmappable_given = true;
        if (!policy_of(false, optarg, &o->unmappable)) {
          usage_error("invalid --unmappable policy '%s'", optarg);
          return false;
        }
        break;
      case kRestore:
        o->restore = true;
        break;
      case kReplaceIncomplete:
        o->replace_incomplete = true;
        break;
      case kExplain:
        o->explain = true;
        break;
      case kBuffer: {
        char *end = nullptr;
        // strtoull reports overflow through errno but does not clear it on success, so an old
        // value would look like a failure.
        errno = 0;
        unsigned long long v = strtoull(optarg, &end, 10);
        // *end refuses trailing text such as "64k". An empty argument gives 0 and fails the lower
        // limit; "-1" wraps to the largest value and fails the upper one. Both limits, 16 and
        // 67108864, are themselves accepted.
        if (errno || !end || *end || v < 16 || v > (1ull << 26)) {
          usage_error("invalid --buffer size '%s' (16 to 67108864)", optarg);
          return false;
        }
        o->bufsize = static_cast<size_t>(v);
        break;
      }
      case '?':
        // "-?" itself; unknown options land here too.
        if (optind > 0 && strcmp(argv[optind - 1], "-?") == 0) {
          o->help = true;
          return true;
        }
        // An ambiguous abbreviation also comes here: --ver fits both --verbose and --version.
        usage_error("unknown option '%s'", argv[optind - 1]);
        return false;
      case ':':
        // The argument is missing only when the option ends the line, so the word before optind is
        // the option: a final -t is named as '-t'.
        usage_error("option '%s' needs an argument", argv[optind - 1]);
        return false;
      default:
        usage_error("unknown option '%s'", argv[optind - 1]);
        return false;
    }
  }
  // The scan has stopped at the first operand. With none, files stays empty, which the help text
  // describes as reading standard input.
  for (int i = optind; i < argc; ++i) o->files.emplace_back(argv[i]);
  // --list needs no encodings, but any given still go through the suffix check below.
  if (!o->list && (o->from.empty() || o->to.empty())) {
    usage_error("%s", "both -f FROM and -t TO are required");
    return false;
  }
  // Done after the loop so that order does not matter: --illegal=hex keeps its effect before or
  // after -t X//IGNORE.
  return apply_suffixes(o, illegal_given, unmappable_given);
}

}  // namespace icvconv
