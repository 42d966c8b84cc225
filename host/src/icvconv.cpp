// icvconv: converts files through a conversion module, in the manner of
// iconv(1).
//
// Input in an encoding that has no module of its own is first decoded by
// the system's iconv(3) into UTF-32LE and then given to the module for
// UTF-32. Memory is bounded whatever the input size: one read buffer, one
// UTF-32 buffer and one output buffer of fixed size.

#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "explain_info.h"
#include "icvhost.h"
#include "vok_iconv.h"

namespace {

constexpr const char *kProg = "icvconv";
constexpr const char *kUnicode = "UTF-32";  // the module side of a chain

// Largest output of one 4-byte input unit: four hex notations of 24 bytes.
constexpr size_t kMaxUnitOut = 96;

enum exit_code { kOk = 0, kConvError = 1, kUsage = 2 };

struct options {
  std::string from, to, output;
  std::vector<std::string> files;
  int illegal = 0;     // behaviour bits for illegal input
  int unmappable = 0;  // behaviour bits for characters without a code
  bool restore = false, replace_incomplete = false;
  bool verbose = false, explain = false, list = false;
  size_t bufsize = 65536;
};

[[noreturn]] void usage_error(const char *fmt, const char *arg) {
  fprintf(stderr, "%s: ", kProg);
  fprintf(stderr, fmt, arg);
  fprintf(stderr, "\nTry '%s --help' for more information.\n", kProg);
  exit(kUsage);
}

void print_help() {
  printf(
      "Usage: %s -f FROM -t TO [OPTION...] [FILE...]\n"
      "Converts FILEs (standard input when none or \"-\") from FROM to TO.\n"
      "\n"
      "  -f, --from-code=NAME   input encoding (UTF-32, or anything the\n"
      "                         system iconv knows, e.g. UTF-8, EUC-JP)\n"
      "  -t, --to-code=NAME     output encoding (e.g. wchar_t-PCK)\n"
      "  -o, --output=FILE      write to FILE instead of standard output\n"
      "  -l, --list             list the conversions found\n"
      "  -c                     omit what cannot be converted (same as\n"
      "                         --illegal=discard --unmappable=discard)\n"
      "      --illegal=POLICY   illegal input: fail (default), discard,\n"
      "                         hex (IL--XX per byte), replace (? per byte)\n"
      "      --unmappable=POLICY  characters without a code in TO:\n"
      "                         replace (default, ?), discard, hex (NI--XX\n"
      "                         per byte), drop\n"
      "      --restore-hex      turn IL--XX / NI--XX notation in the input\n"
      "                         back into the byte it names\n"
      "      --replace-incomplete  an incomplete character at the end of\n"
      "                         the input becomes ? instead of an error\n"
      "      --explain          one line per input character instead of\n"
      "                         the converted stream\n"
      "  -v, --verbose          report the number of irreversible\n"
      "                         conversions on standard error\n"
      "      --buffer=BYTES     buffer size (default 65536, at least 16)\n"
      "  -h, --help             show this help\n"
      "\n"
      "Exit status: 0 success, 1 input that cannot be converted, 2 usage\n"
      "error, unreadable or unwritable file, or unknown conversion.\n"
      "Modules are searched in $ICV_MODULE_PATH, then the built-in "
      "folders.\n",
      kProg);
}

int policy_bits(const char *what, const char *v) {
  std::string s(v);
  if (std::string(what) == "illegal") {
    if (s == "fail") return 0;
    if (s == "discard") return CONV_ILLEGAL_DISCARD;
    if (s == "hex") return CONV_ILLEGAL_REPLACE_HEX;
    if (s == "replace") return CONV_REPLACE_INVALID;
  } else {
    if (s == "replace") return 0;
    if (s == "discard") return CONV_NON_IDENTICAL_DISCARD;
    if (s == "hex") return CONV_NON_IDENTICAL_REPLACE_HEX;
    if (s == "drop") return CONV_NON_IDENTICAL_TRANSLIT;
  }
  std::string msg = std::string("invalid --") + what + " policy '%s'";
  usage_error(msg.c_str(), v);
}

options parse(int argc, char **argv) {
  enum {
    kIllegal = 256,
    kUnmappable,
    kRestore,
    kReplaceIncomplete,
    kExplain,
    kBuffer
  };
  static const struct option longs[] = {
      {"from-code", required_argument, nullptr, 'f'},
      {"to-code", required_argument, nullptr, 't'},
      {"output", required_argument, nullptr, 'o'},
      {"list", no_argument, nullptr, 'l'},
      {"verbose", no_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},
      {"illegal", required_argument, nullptr, kIllegal},
      {"unmappable", required_argument, nullptr, kUnmappable},
      {"restore-hex", no_argument, nullptr, kRestore},
      {"replace-incomplete", no_argument, nullptr, kReplaceIncomplete},
      {"explain", no_argument, nullptr, kExplain},
      {"buffer", required_argument, nullptr, kBuffer},
      {nullptr, 0, nullptr, 0}};
  options o;
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":f:t:o:lcvh", longs, nullptr)) != -1) {
    switch (c) {
      case 'f':
        o.from = optarg;
        break;
      case 't':
        o.to = optarg;
        break;
      case 'o':
        o.output = optarg;
        break;
      case 'l':
        o.list = true;
        break;
      case 'c':
        o.illegal = CONV_ILLEGAL_DISCARD;
        o.unmappable = CONV_NON_IDENTICAL_DISCARD;
        break;
      case 'v':
        o.verbose = true;
        break;
      case 'h':
        print_help();
        exit(kOk);
      case kIllegal:
        o.illegal = policy_bits("illegal", optarg);
        break;
      case kUnmappable:
        o.unmappable = policy_bits("unmappable", optarg);
        break;
      case kRestore:
        o.restore = true;
        break;
      case kReplaceIncomplete:
        o.replace_incomplete = true;
        break;
      case kExplain:
        o.explain = true;
        break;
      case kBuffer: {
        char *end = nullptr;
        errno = 0;
        unsigned long long v = strtoull(optarg, &end, 10);
        if (errno || !end || *end || v < 16 || v > (1ull << 26))
          usage_error("invalid --buffer size '%s' (16 to 67108864)", optarg);
        o.bufsize = static_cast<size_t>(v);
        break;
      }
      case ':':
        usage_error("option '%s' needs an argument", argv[optind - 1]);
      default:
        usage_error("unknown option '%s'", argv[optind - 1]);
    }
  }
  for (int i = optind; i < argc; ++i) o.files.emplace_back(argv[i]);
  if (!o.list && (o.from.empty() || o.to.empty()))
    usage_error("%s", "both -f FROM and -t TO are required");
  return o;
}

int behavior_of(const options &o) {
  int b = o.illegal | o.unmappable;
  if (o.restore) b |= CONV_ILLEGAL_RESTORE_HEX | CONV_NON_IDENTICAL_RESTORE_HEX;
  if (o.replace_incomplete) b |= CONV_REPLACE_INVALID;
  return b;
}

int list_one(const char *from, const char *to, const char *path, void *ctx) {
  bool verbose = *static_cast<bool *>(ctx);
  if (verbose)
    printf("%s -> %s\t%s\n", from, to, path);
  else
    printf("%s -> %s\n", from, to);
  return 0;
}

// ---------------------------------------------------------------------------
// Output sink: a file descriptor with full-write semantics.

struct sink {
  int fd = 1;
  std::string name = "standard output";
  bool failed = false;

  bool write_all(const char *p, size_t n) {
    while (n > 0) {
      ssize_t w = write(fd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        fprintf(stderr, "%s: cannot write %s: %s\n", kProg, name.c_str(),
                strerror(errno));
        failed = true;
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
};

// ---------------------------------------------------------------------------
// The converter for one run: the module, the optional decoder in front of
// it, and the three buffers.

uint32_t unit_value(const unsigned char *p, bool big_endian) {
  if (big_endian)
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
           (uint32_t{p[2]} << 8) | p[3];
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) |
         (uint32_t{p[1]} << 8) | p[0];
}

bool hex_digit(uint32_t v) {
  return (v >= '0' && v <= '9') || (v >= 'A' && v <= 'F');
}

// How far the units at p (n bytes known) agree with a hex notation in the
// given byte order: 0 no, 1 a prefix of one (more bytes needed), 2 a whole
// notation.
int notation_match(const unsigned char *p, size_t n, bool be) {
  static const uint32_t il[4] = {'I', 'L', '-', '-'};
  static const uint32_t ni[4] = {'N', 'I', '-', '-'};
  bool may_il = true, may_ni = true;
  for (size_t u = 0; u < 6; ++u) {
    if ((u + 1) * 4 > n) return (may_il || may_ni) ? 1 : 0;
    uint32_t v = unit_value(p + u * 4, be);
    if (u < 4) {
      may_il = may_il && v == il[u];
      may_ni = may_ni && v == ni[u];
      if (!may_il && !may_ni) return 0;
    } else if (!hex_digit(v)) {
      return 0;
    }
  }
  return 2;
}

struct checkpoint {
  size_t mid;    // offset in the UTF-32 buffer
  uint64_t src;  // matching offset in the input file
};

struct converter {
  options opt;
  int behavior = 0;
  icvh_t cd = reinterpret_cast<icvh_t>(-1);
  iconv_t front = reinterpret_cast<iconv_t>(-1);  // FROM -> UTF-32LE
  iconv_t back = reinterpret_cast<iconv_t>(-1);   // UTF-32LE -> FROM
  bool direct = true;
  sink out;

  std::vector<char> src, mid, obuf;
  size_t srclen = 0, midpos = 0, midlen = 0, olen = 0;
  std::vector<checkpoint> marks;  // decoded runs of mid (decoder only)
  uint64_t file_off = 0;          // file offset of mid[0] (direct only)
  uint64_t src_done = 0;          // input bytes taken by the decoder
  uint64_t host_count = 0;        // replacements made in front of the module
  uint64_t bytes_in = 0;          // for progress
  std::string fname;

  // explain state
  bool first_unit = true, big_endian = false;

  // progress
  bool progress = false, progress_shown = false;
  double started = 0, last_tick = 0;

  static double now() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
  }

  void tick() {
    if (!progress) return;
    double t = now();
    if (t - started < 1.0 || t - last_tick < 0.25) return;
    last_tick = t;
    fprintf(stderr, "\r%s: %s: %.1f MiB read", kProg, fname.c_str(),
            static_cast<double>(bytes_in) / 1048576.0);
    progress_shown = true;
  }

  void end_progress() {
    if (progress_shown) fprintf(stderr, "\r\033[K");
    progress_shown = false;
  }

  bool flush() {
    if (olen == 0) return true;
    bool ok = out.write_all(obuf.data(), olen);
    olen = 0;
    return ok;
  }

  // Input offset of the byte at mid[m], for messages.
  uint64_t offset_of(size_t m) {
    if (direct) return file_off + m;
    const checkpoint *c = nullptr;
    for (const auto &k : marks)
      if (k.mid <= m) c = &k;
    if (!c) return src_done;
    return c->src + back_length(c->mid, m);
  }

  // Length in the input encoding of the UTF-32LE bytes mid[a..b).
  uint64_t back_length(size_t a, size_t b) {
    if (a >= b || back == reinterpret_cast<iconv_t>(-1)) return 0;
    iconv(back, nullptr, nullptr, nullptr, nullptr);
    char *in = mid.data() + a;
    size_t inleft = b - a;
    uint64_t total = 0;
    char tmp[4096];
    while (inleft > 0) {
      char *o = tmp;
      size_t oleft = sizeof tmp;
      size_t r = iconv(back, &in, &inleft, &o, &oleft);
      total += sizeof tmp - oleft;
      if (r == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    return total;
  }

  void message_at(size_t m, const char *what) {
    end_progress();
    fprintf(stderr, "%s: %s: %s at byte offset %llu\n", kProg, fname.c_str(),
            what, static_cast<unsigned long long>(offset_of(m)));
  }

  // Removes what the module has taken from the front of mid.
  void compact_mid() {
    if (midpos == 0) return;
    if (!direct) {
      uint64_t base = src_done;
      if (midpos < midlen) {
        const checkpoint *c = nullptr;
        for (const auto &k : marks)
          if (k.mid <= midpos) c = &k;
        base = c ? c->src + back_length(c->mid, midpos) : src_done;
      }
      std::vector<checkpoint> kept{{0, base}};
      for (const auto &k : marks)
        if (k.mid > midpos) kept.push_back({k.mid - midpos, k.src});
      marks.swap(kept);
    } else {
      file_off += midpos;
    }
    memmove(mid.data(), mid.data() + midpos, midlen - midpos);
    midlen -= midpos;
    midpos = 0;
  }

  // How many bytes from mid[midpos] to hand to the module in one call:
  // bounded so that the output buffer cannot overflow, whole units only
  // unless the input is complete, and never ending where a hex notation
  // would be cut that the whole stream would restore.
  size_t next_count(bool final) {
    size_t avail = midlen - midpos;
    size_t room = obuf.size() - olen;
    size_t cap = (room / 24) & ~size_t{3};
    if (cap < 4) cap = 4;
    size_t p;
    if (final && avail <= cap)
      p = avail;
    else
      p = (avail < cap ? avail : cap) & ~size_t{3};
    if (!(behavior & CONV_RESTORE_HEX_MASK) || (final && p == avail)) return p;
    const unsigned char *base =
        reinterpret_cast<const unsigned char *>(mid.data() + midpos);
    size_t start = p > 20 ? p - 20 : 0;
    for (size_t q = start; q + 4 <= p; q += 4) {
      size_t known = avail - q;
      int m = notation_match(base + q, known, false);
      int mb = notation_match(base + q, known, true);
      if (m == 2 || mb == 2) return q + 24;  // whole notation: take it all
      if (m == 1 || mb == 1) {
        if (final) continue;  // the stream ends before it completes
        return q;             // wait for the rest
      }
    }
    return p;
  }

  // Pushes mid through the module. final: no more input follows. Returns
  // false after a reported error (exit status in *status).
  bool pump(bool final, int *status) {
    while (midpos < midlen) {
      if (obuf.size() - olen < kMaxUnitOut && !flush()) {
        *status = kUsage;
        return false;
      }
      size_t count = next_count(final);
      if (count == 0) return true;  // wait for more input
      char *in = mid.data() + midpos;
      size_t inleft = count;
      char *o = obuf.data() + olen;
      size_t oleft = obuf.size() - olen;
      size_t r = icvh_iconv(cd, &in, &inleft, &o, &oleft);
      int err = errno;
      size_t took = count - inleft, made = (obuf.size() - olen) - oleft;
      midpos += took;
      olen += made;
      if (r != static_cast<size_t>(-1)) {
        if (took == 0) {
          if (!flush()) *status = kUsage;
          message_at(midpos, "conversion made no progress");
          *status = kConvError;
          return false;
        }
        continue;
      }
      if (err == E2BIG) {
        if (took == 0 && made == 0 && olen == 0) {
          message_at(midpos,
                     "conversion made no progress (output buffer too small)");
          *status = kConvError;
          return false;
        }
        if (!flush()) {
          *status = kUsage;
          return false;
        }
        continue;
      }
      if (!flush()) {
        *status = kUsage;
        return false;
      }
      if (err == EILSEQ)
        message_at(midpos, "cannot convert: illegal input");
      else if (err == EINVAL)
        message_at(midpos, "incomplete character at end of input");
      else
        message_at(midpos, strerror(err));
      *status = kConvError;
      return false;
    }
    return true;
  }

  // --explain: one unit per call, one line per unit.
  bool explain_pump(bool final, int *status);

  // Appends UTF-32LE code points made by the host in front of the module.
  void inject(const char *text) {
    for (const char *c = text; *c; ++c) {
      char u[4] = {*c, 0, 0, 0};
      memcpy(mid.data() + midlen, u, 4);
      midlen += 4;
    }
    marks.push_back({midlen, src_done});
  }

  bool run_module(bool final, int *status) {
    bool ok = opt.explain ? explain_pump(final, status) : pump(final, status);
    if (ok) compact_mid();
    return ok;
  }

  // Converts one input file descriptor as one stream.
  int convert_fd(int fd) {
    srclen = midpos = midlen = 0;
    marks.assign(1, {0, 0});
    file_off = src_done = 0;
    first_unit = true;
    big_endian = false;
    if (!direct) iconv(front, nullptr, nullptr, nullptr, nullptr);
    int status = kOk;
    bool eof = false;
    while (!eof) {
      char *dst;
      size_t space;
      if (direct) {
        dst = mid.data() + midlen;
        space = mid.size() - midlen;
      } else {
        dst = src.data() + srclen;
        space = src.size() - srclen;
      }
      ssize_t n = read(fd, dst, space);
      if (n < 0) {
        if (errno == EINTR) continue;
        end_progress();
        fprintf(stderr, "%s: cannot read %s: %s\n", kProg, fname.c_str(),
                strerror(errno));
        flush();
        return kUsage;
      }
      if (n == 0) eof = true;
      bytes_in += static_cast<uint64_t>(n);
      tick();
      if (direct) {
        midlen += static_cast<size_t>(n);
        if (!run_module(eof, &status)) return status;
      } else {
        srclen += static_cast<size_t>(n);
        if (!decode(eof, &status)) return status;
      }
    }
    // End of input: the module's end-of-input call, then the output.
    char *o = obuf.data() + olen;
    size_t oleft = obuf.size() - olen;
    if (icvh_iconv(cd, nullptr, nullptr, &o, &oleft) ==
        static_cast<size_t>(-1)) {
      flush();
      end_progress();
      fprintf(stderr, "%s: %s: end of input: %s\n", kProg, fname.c_str(),
              strerror(errno));
      return kConvError;
    }
    olen = obuf.size() - oleft;
    if (!flush()) return kUsage;
    return kOk;
  }

  // Runs the decoder over src into mid and the module over mid.
  bool decode(bool eof, int *status) {
    char *in = src.data();
    size_t inleft = srclen;
    for (;;) {
      // Room for a whole unit plus an injected notation.
      if (mid.size() - midlen < 32) {
        if (!run_module(false, status)) return false;
      }
      char *o = mid.data() + midlen;
      size_t oleft = mid.size() - midlen;
      size_t before = inleft;
      size_t r = iconv(front, &in, &inleft, &o, &oleft);
      int err = errno;
      src_done += before - inleft;
      midlen = mid.size() - oleft;
      marks.push_back({midlen, src_done});
      if (r != static_cast<size_t>(-1)) break;
      if (err == E2BIG) {
        if (!run_module(false, status)) return false;
        continue;
      }
      if (err == EINVAL && !eof) break;  // keep the cut character
      if (err == EILSEQ || err == EINVAL) {
        bool incomplete = err == EINVAL;
        int b = behavior;
        if (incomplete ? (b & CONV_REPLACE_INVALID) != 0
                       : (b & CONV_ILLEGAL_POLICY_MASK) != 0) {
          if (incomplete) {
            src_done += inleft;
            in += inleft;
            inleft = 0;
            inject("?");
            ++host_count;
          } else {
            unsigned char byte = static_cast<unsigned char>(*in);
            ++in;
            --inleft;
            ++src_done;
            if (b & CONV_ILLEGAL_DISCARD) {
              marks.push_back({midlen, src_done});
            } else if (b & CONV_ILLEGAL_REPLACE_HEX) {
              char note[8];
              snprintf(note, sizeof note, "IL--%02X", byte);
              inject(note);
            } else {
              inject("?");
              ++host_count;
            }
          }
          continue;
        }
        // No policy: convert what came before, then stop.
        uint64_t at = src_done;
        if (!run_module(true, status)) return false;
        flush();
        end_progress();
        fprintf(stderr, "%s: %s: %s at byte offset %llu\n", kProg,
                fname.c_str(),
                incomplete ? "incomplete character at end of input"
                           : "cannot convert: illegal input",
                static_cast<unsigned long long>(at));
        *status = kConvError;
        return false;
      }
      end_progress();
      fprintf(stderr, "%s: %s: decoding failed: %s\n", kProg, fname.c_str(),
              strerror(err));
      *status = kConvError;
      return false;
    }
    memmove(src.data(), in, inleft);
    srclen = inleft;
    if (eof) {
      char *o = mid.data() + midlen;
      size_t oleft = mid.size() - midlen;
      iconv(front, nullptr, nullptr, &o, &oleft);
      midlen = mid.size() - oleft;
    }
    return run_module(eof, status);
  }
};

// ---------------------------------------------------------------------------
// --explain

void put_utf8(std::string &s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string shown_char(uint32_t c) {
  if (c == '\n') return "\\n";
  if (c == '\t') return "\\t";
  if (c == '\r') return "\\r";
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return "";
  std::string s;
  put_utf8(s, c);
  return s;
}

std::string sjis_of(uint32_t v) {
  char b[32];
  if (v < 0x100)
    snprintf(b, sizeof b, "%02X", v);
  else if (v <= 0x1FBC)
    snprintf(b, sizeof b, "%02X %02X", (v + 0x8040) >> 8, (v + 0x8040) & 0xFF);
  else if (v <= 0x3C79)
    snprintf(b, sizeof b, "%02X %02X", (v + 0xC083) >> 8, (v + 0xC083) & 0xFF);
  else
    snprintf(b, sizeof b, "--");
  return b;
}

// What the module wrote for one unit, in words.
std::string written(const unsigned char *p, size_t n) {
  char b[64];
  if (n == 0) return "nothing written";
  if (n % 4 != 0) {
    std::string s = "raw byte";
    for (size_t i = 0; i < n; ++i) {
      snprintf(b, sizeof b, " %02X", p[i]);
      s += b;
    }
    return s;
  }
  if (n == 4) {
    uint32_t v = unit_value(p, false);
    snprintf(b, sizeof b, "pckwchar 0x%04X  SJIS %s", v, sjis_of(v).c_str());
    std::string s = b;
    if (v == 0x3F) s = "'?' " + s;
    return s;
  }
  std::string text = "\"";
  bool ascii = true;
  for (size_t i = 0; i < n; i += 4) {
    uint32_t v = unit_value(p + i, false);
    if (v < 0x20 || v > 0x7E) ascii = false;
    text += static_cast<char>(v & 0x7F);
  }
  text += "\"";
  if (ascii) return text;
  std::string s = "pckwchars";
  for (size_t i = 0; i < n; i += 4) {
    snprintf(b, sizeof b, " 0x%04X", unit_value(p + i, false));
    s += b;
  }
  return s;
}

std::string mapping_note(uint32_t c) {
  char b[96];
  if (c > 0xFFFF) return "euc16 none (above U+FFFF, no PCK code)";
  unsigned e = explain_euc16(c);
  if (e == 0xFFFF) return "euc16 none (no PCK code)";
  unsigned row = (e >> 8) & 0x7F;
  if ((e & 0x8080) == 0x8000 && e != 0xA271 && row < 0x75 &&
      explain_ibm_lookup(e & 0x7F7F) == 0x3F) {
    snprintf(b, sizeof b, "euc16 %04X (JIS X 0212, no PCK code)", e);
    return b;
  }
  snprintf(b, sizeof b, "euc16 %04X", e);
  return b;
}

bool converter::explain_pump(bool final, int *status) {
  while (midpos < midlen) {
    const unsigned char *p =
        reinterpret_cast<const unsigned char *>(mid.data() + midpos);
    size_t avail = midlen - midpos;
    if (avail < 4 && !final) return true;
    bool restore = (behavior & CONV_RESTORE_HEX_MASK) != 0;
    size_t count = avail < 4 ? avail : 4;
    bool notation = false;
    bool bom = false;
    if (avail >= 4 && first_unit) {
      if (memcmp(p, "\0\0\xFE\xFF", 4) == 0) {
        bom = true;
        big_endian = true;
      } else if (memcmp(p, "\xFF\xFE\0\0", 4) == 0) {
        bom = true;
        big_endian = false;
      }
    }
    if (!bom && avail >= 4 && restore) {
      uint32_t v = unit_value(p, big_endian);
      if (v == 'I' || v == 'N') {
        if (avail < 24 && !final) return true;
        if (avail >= 24 && notation_match(p, avail, big_endian) == 2) {
          count = 24;
          notation = true;
        }
      }
    }
    unsigned char ob[kMaxUnitOut + 8];
    char *in = mid.data() + midpos;
    size_t inleft = count;
    char *o = reinterpret_cast<char *>(ob);
    size_t oleft = kMaxUnitOut;
    size_t r = icvh_iconv(cd, &in, &inleft, &o, &oleft);
    int err = errno;
    size_t made = kMaxUnitOut - oleft;
    std::string line;
    char b[64];
    if (count < 4) {
      line = "bytes";
      for (size_t i = 0; i < count; ++i) {
        snprintf(b, sizeof b, " %02X", p[i]);
        line += b;
      }
      line += "  incomplete unit at end of input";
    } else if (bom) {
      snprintf(b, sizeof b, "U+FEFF  byte-order mark (%s-endian)",
               big_endian ? "big" : "little");
      line = b;
    } else if (notation) {
      line = "\"";
      for (size_t i = 0; i < 24; i += 4)
        line += static_cast<char>(unit_value(p + i, big_endian));
      line += "\"  hex notation";
    } else {
      uint32_t v = unit_value(p, big_endian);
      bool illegal = v == 0xFFFE0000u || v == 0xFFFE || v == 0xFFFF ||
                     v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF);
      if (illegal) {
        snprintf(b, sizeof b, "0x%08X  illegal UTF-32", v);
        line = b;
      } else {
        snprintf(b, sizeof b, "U+%04X", v);
        line = b;
        std::string ch = shown_char(v);
        if (!ch.empty()) line += " '" + ch + "'";
        line += "  " + mapping_note(v);
      }
    }
    if (avail >= 4) first_unit = false;
    if (r == static_cast<size_t>(-1)) {
      line += "  -> ";
      line += err == EILSEQ   ? "error: illegal input, conversion stops"
              : err == EINVAL ? "error: incomplete input, conversion stops"
                              : strerror(err);
      line += "\n";
      out.write_all(line.data(), line.size());
      message_at(midpos, err == EILSEQ ? "cannot convert: illegal input"
                         : err == EINVAL
                             ? "incomplete character at end of input"
                             : strerror(err));
      *status = kConvError;
      return false;
    }
    line += "  -> " + written(ob, made) + "\n";
    if (!out.write_all(line.data(), line.size())) {
      *status = kUsage;
      return false;
    }
    midpos += count - inleft;
    if (count - inleft == 0) {
      message_at(midpos, "conversion made no progress");
      *status = kConvError;
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  options opt = parse(argc, argv);
  if (opt.list) {
    bool v = opt.verbose;
    int n = icvh_list(list_one, &v);
    if (n == 0) {
      fprintf(stderr, "%s: no conversion modules found\n", kProg);
      return kUsage;
    }
    return kOk;
  }
  if (!icvh_valid_name(opt.from.c_str()) || !icvh_valid_name(opt.to.c_str())) {
    const std::string &bad =
        icvh_valid_name(opt.from.c_str()) ? opt.to : opt.from;
    fprintf(stderr, "%s: refused encoding name \"%s\"\n", kProg, bad.c_str());
    return kUsage;
  }

  converter cv;
  cv.opt = opt;
  cv.behavior = behavior_of(opt);
  // A module for the pair itself, else the system decoder in front of the
  // module from UTF-32.
  cv.cd = icvh_open_attr(opt.to.c_str(), opt.from.c_str(), cv.behavior);
  if (cv.cd == reinterpret_cast<icvh_t>(-1)) {
    std::string first = icvh_last_error();
    cv.cd = icvh_open_attr(opt.to.c_str(), kUnicode, cv.behavior);
    if (cv.cd == reinterpret_cast<icvh_t>(-1)) {
      fprintf(stderr, "%s: %s\n", kProg, first.c_str());
      return kUsage;
    }
    cv.front = iconv_open("UTF-32LE", opt.from.c_str());
    cv.back = iconv_open(opt.from.c_str(), "UTF-32LE");
    if (cv.front == reinterpret_cast<iconv_t>(-1)) {
      fprintf(stderr,
              "%s: conversion from %s to %s is not supported (no module, "
              "and the system iconv does not know %s)\n",
              kProg, opt.from.c_str(), opt.to.c_str(), opt.from.c_str());
      if (cv.back != reinterpret_cast<iconv_t>(-1)) iconv_close(cv.back);
      icvh_close(cv.cd);
      return kUsage;
    }
    cv.direct = false;
  }
  cv.src.resize(cv.direct ? 0 : opt.bufsize);
  cv.mid.resize(cv.direct ? opt.bufsize + 32 : 4 * opt.bufsize + 32);
  cv.obuf.resize(opt.bufsize < kMaxUnitOut ? kMaxUnitOut : opt.bufsize);
  cv.progress = !opt.explain && isatty(2);
  cv.started = cv.last_tick = converter::now();

  if (!opt.output.empty()) {
    int fd = open(opt.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
      fprintf(stderr, "%s: cannot open %s: %s\n", kProg, opt.output.c_str(),
              strerror(errno));
      icvh_close(cv.cd);
      if (!cv.direct) {
        iconv_close(cv.front);
        if (cv.back != reinterpret_cast<iconv_t>(-1)) iconv_close(cv.back);
      }
      return kUsage;
    }
    cv.out.fd = fd;
    cv.out.name = opt.output;
  }
  if (opt.files.empty()) opt.files.emplace_back("-");

  int status = kOk;
  for (const auto &f : opt.files) {
    int fd = 0;
    if (f == "-") {
      cv.fname = "standard input";
    } else {
      cv.fname = f;
      fd = open(f.c_str(), O_RDONLY);
      if (fd < 0) {
        cv.end_progress();
        fprintf(stderr, "%s: cannot open %s: %s\n", kProg, f.c_str(),
                strerror(errno));
        status = kUsage;
        break;
      }
    }
    status = cv.convert_fd(fd);
    if (fd != 0) close(fd);
    if (status != kOk) break;
  }
  cv.end_progress();
  if (cv.out.failed && status == kOk) status = kUsage;
  if (opt.verbose)
    fprintf(stderr, "%s: %llu irreversible conversions\n", kProg,
            icvh_irreversible(cv.cd) + cv.host_count);
  icvh_close(cv.cd);
  if (cv.front != reinterpret_cast<iconv_t>(-1)) iconv_close(cv.front);
  if (cv.back != reinterpret_cast<iconv_t>(-1)) iconv_close(cv.back);
  if (cv.out.fd != 1 && close(cv.out.fd) != 0 && status == kOk) {
    fprintf(stderr, "%s: cannot write %s: %s\n", kProg, opt.output.c_str(),
            strerror(errno));
    status = kUsage;
  }
  return status;
}
