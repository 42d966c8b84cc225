// Side-by-side throughput of the module, the system iconv (CP932), ICU
// (windows-31j) and the copy floor (memcpy and a 32-byte load/store loop)
// on the same seeded UTF-32LE streams, plus a host-style run with a small
// output buffer and the cost of one-shot string conversions, long and
// short. Every figure is the median of several repetitions in this one
// run, and the run ends with the list of targets, each PASS or FAIL.
//
//   vok_bench [--quick] [--large=CHARS] [--small=CHARS] [--reps=N] [--seed=N]
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifdef VOK_BENCH_HAVE_ICU
#include <unicode/ucnv.h>
#endif

#include "bench_util.h"
#include "copy_floor.h"
#include "corpus.h"
#include "vok_iconv.h"

namespace {

using bench::Bytes;
using bench::clobber;
using bench::die;
using bench::mchars;
using bench::median_seconds;
using bench::size_label;

// --- The converters ---------------------------------------------------------

// The module through its exported entry points, on one descriptor that the
// null-input call resets before each stream.
class Module {
 public:
  Module() : cd_(_icv_open()) {
    if (cd_ == reinterpret_cast<void *>(-1)) die("_icv_open failed");
  }
  ~Module() { _icv_close(cd_); }
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  // One call over the whole stream. Returns the bytes written.
  size_t convert(const Bytes &in, size_t chars, unsigned char *out, size_t cap,
                 uint64_t *count = nullptr) {
    reset();
    char *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in.data()));
    size_t il = chars * 4;
    char *op = reinterpret_cast<char *>(out);
    size_t ol = cap;
    const size_t r = _icv_iconv(cd_, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1) || il != 0)
      die("module conversion failed");
    if (count) *count = r;
    return cap - ol;
  }

  // A host with a small output buffer: every E2BIG drains it (the bytes are
  // dropped) and the call is repeated with the same buffer.
  size_t convert_drained(const Bytes &in, size_t chars, unsigned char *buf,
                         size_t room) {
    reset();
    char *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in.data()));
    size_t il = chars * 4;
    size_t total = 0;
    while (il > 0) {
      char *op = reinterpret_cast<char *>(buf);
      size_t ol = room;
      const size_t r = _icv_iconv(cd_, &ip, &il, &op, &ol);
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        die("module conversion failed");
      }
      if (ol == room && r == static_cast<size_t>(-1)) die("no progress");
      total += room - ol;
      clobber();
    }
    return total;
  }

 private:
  void reset() {
    if (_icv_iconv(cd_, nullptr, nullptr, nullptr, nullptr) != 0) {
      die("module reset failed");
    }
  }
  void *cd_;
};

// The system iconv to CP932. It rejects the characters that have no CP932
// code; on a stream of nothing else the strict converter would cost one
// failing call, and glibc's costly recovery, per character, so such
// streams use its skip mode (CP932//IGNORE), which drops them.
class Glibc {
 public:
  Glibc()
      : strict_(iconv_open("CP932", "UTF-32LE")),
        skip_(iconv_open("CP932//IGNORE", "UTF-32LE")) {
    if (strict_ == reinterpret_cast<iconv_t>(-1) ||
        skip_ == reinterpret_cast<iconv_t>(-1)) {
      die("iconv_open(CP932) failed");
    }
  }
  ~Glibc() {
    iconv_close(strict_);
    iconv_close(skip_);
  }
  Glibc(const Glibc &) = delete;
  Glibc &operator=(const Glibc &) = delete;

  // Returns the bytes written.
  size_t convert(const Bytes &in, size_t chars, unsigned char *out, size_t cap,
                 bool skip) {
    iconv_t cd = skip ? skip_ : strict_;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in.data()));
    size_t il = chars * 4;
    char *op = reinterpret_cast<char *>(out);
    size_t ol = cap;
    while (il > 0) {
      const size_t before = il;
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) break;
      // In skip mode the call reports EILSEQ after dropping characters;
      // it may stop early, so go on while it makes progress.
      if (!skip || errno != EILSEQ || il == before) {
        die("glibc conversion failed");
      }
    }
    return cap - ol;
  }

 private:
  iconv_t strict_;
  iconv_t skip_;
};

#ifdef VOK_BENCH_HAVE_ICU
// ICU from UTF-32LE to windows-31j through its internal pivot buffer, with
// the default substitution for unmappable characters.
class Icu {
 public:
  Icu() {
    UErrorCode err = U_ZERO_ERROR;
    src_ = ucnv_open("UTF-32LE", &err);
    dst_ = ucnv_open("windows-31j", &err);
    if (U_FAILURE(err)) die("ucnv_open failed");
  }
  ~Icu() {
    ucnv_close(src_);
    ucnv_close(dst_);
  }
  Icu(const Icu &) = delete;
  Icu &operator=(const Icu &) = delete;

  size_t convert(const Bytes &in, size_t chars, unsigned char *out,
                 size_t cap) {
    UErrorCode err = U_ZERO_ERROR;
    char *t = reinterpret_cast<char *>(out);
    const char *s = reinterpret_cast<const char *>(in.data());
    ucnv_convertEx(dst_, src_, &t, t + cap, &s, s + chars * 4, nullptr, nullptr,
                   nullptr, nullptr, true, true, &err);
    if (U_FAILURE(err)) die("ICU conversion failed");
    return static_cast<size_t>(t - reinterpret_cast<char *>(out));
  }

 private:
  UConverter *src_ = nullptr;
  UConverter *dst_ = nullptr;
};
#endif

// --- Correctness check before timing ---------------------------------------

// The Shift_JIS bytes of a module output, for comparison with CP932.
Bytes pckwchar_to_sjis(const unsigned char *w, size_t bytes) {
  Bytes s;
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    const uint32_t v = w[i] | w[i + 1] << 8 | w[i + 2] << 16 |
                       static_cast<uint32_t>(w[i + 3]) << 24;
    uint32_t code = v;
    if (v >= 0x100 && v <= 0x1FBC) code = v + 0x8040;
    if (v >= 0x1FBD && v <= 0x3C79) code = v + 0xC083;
    if (code > 0xFF) s.push_back(static_cast<unsigned char>(code >> 8));
    s.push_back(static_cast<unsigned char>(code));
  }
  return s;
}

// --- Streams and the run ----------------------------------------------------

struct Stream {
  const char *name;
  Bytes bytes;  // UTF-32LE of the largest size; smaller runs use a prefix
  bool all_unmappable;
};

struct Row {
  const char *name;
  size_t chars;
  double module, glibc, icu, memcpy_t, loop_t;  // seconds per stream
  // The copy floor: the faster of memcpy and the 32-byte loop.
  double floor_t() const { return std::min(memcpy_t, loop_t); }
};

}  // namespace

int main(int argc, char **argv) {
  const bench::Options opt = bench::parse(argc, argv);

  const corpus::Pools pools = corpus::make_pools();
  std::vector<Stream> streams;
  streams.push_back(
      {"japanese",
       corpus::le_bytes(corpus::japanese(pools, opt.large, opt.seed)), false});
  streams.push_back({"ascii",
                     corpus::le_bytes(corpus::ascii(opt.large, opt.seed + 1)),
                     false});
  streams.push_back(
      {"jis0212-no-pck",
       corpus::le_bytes(corpus::jis0212(pools, opt.large, opt.seed + 2)),
       true});

  // One output buffer for every converter, touched once so that no run pays
  // for its page faults.
  const size_t cap = opt.large * 4 + 64;
  Bytes out(cap, 0);
  Bytes check(cap, 0);

  Module module;
  Glibc glibc;
#ifdef VOK_BENCH_HAVE_ICU
  Icu icu;
#endif

  std::printf(
      "UTF-32LE -> PCK wide characters: module, glibc iconv, ICU, memcpy\n");
  std::printf("cpu: %s\ncompiler: %s\n", bench::cpu_name().c_str(),
              __VERSION__);
  std::printf(
      "streams: seed %llu; japanese = 1/3 ASCII, hiragana, katakana, "
      "punctuation,\n  JIS X 0208 level 1+2 kanji; ascii = printable; "
      "jis0212-no-pck = %zu JIS X 0212\n  characters that have no PCK code\n",
      static_cast<unsigned long long>(opt.seed), pools.jis0212.size());
  std::printf(
      "figures: median of %d samples, each >= %.0f ms%s\n\n", opt.reps,
      opt.min_sample * 1e3,
      opt.quick ? "  (--quick: smoke run, timings not meaningful)" : "");

  // The converters must agree before their speed means anything.
  for (const Stream &s : streams) {
    uint64_t count = 0;
    const size_t w =
        module.convert(s.bytes, opt.large, out.data(), cap, &count);
    if (w != opt.large * 4) die("module output has the wrong length");
    const size_t g =
        glibc.convert(s.bytes, opt.large, check.data(), cap, s.all_unmappable);
    const Bytes sj = pckwchar_to_sjis(out.data(), w);
    if (s.all_unmappable) {
      if (count != opt.large || g != 0 ||
          sj != Bytes(opt.large, static_cast<unsigned char>('?'))) {
        die("the JIS X 0212 stream is not unmappable throughout");
      }
    } else if (count != 0 || sj.size() != g ||
               std::memcmp(sj.data(), check.data(), g) != 0) {
      die("module and glibc CP932 disagree");
    }
    if (!s.all_unmappable) {
      std::printf("check %-15s module output equals glibc CP932 (%zu bytes)\n",
                  s.name, g);
    } else {
      std::printf("check %-15s module: '?' for every character, count %llu\n",
                  s.name, static_cast<unsigned long long>(count));
    }
  }
  std::printf("\n");

  // Per size, every stream and converter in the same rounds. The module's
  // samples come right before the copy floor's, so that the ratio between
  // them is taken as close together in time as the rounds allow.
  std::vector<Row> rows;
  for (size_t chars : {opt.large, opt.small}) {
    std::vector<std::function<void()>> fs;
    for (const Stream &s : streams) {
      fs.push_back([&] { module.convert(s.bytes, chars, out.data(), cap); });
      fs.push_back([&] {
        std::memcpy(out.data(), s.bytes.data(), chars * 4);
        clobber();
      });
      fs.push_back([&] {
        floor_copy::copy32(out.data(), s.bytes.data(), chars * 4);
        clobber();
      });
      fs.push_back([&] {
        glibc.convert(s.bytes, chars, out.data(), cap, s.all_unmappable);
      });
#ifdef VOK_BENCH_HAVE_ICU
      fs.push_back([&] { icu.convert(s.bytes, chars, out.data(), cap); });
#endif
    }
    const std::vector<double> t = median_seconds(opt, fs);
    const size_t per = fs.size() / streams.size();
    for (size_t i = 0; i < streams.size(); ++i) {
      const double *m = &t[i * per];
      Row r{streams[i].name, chars, m[0], m[3], 0, m[1], m[2]};
      if (per == 5) r.icu = m[4];
      rows.push_back(r);
    }
  }

  std::printf(
      "throughput in million characters per second (Mchar/s)\n"
      "%-15s %7s %8s %7s %7s %8s %8s %9s %8s %8s\n",
      "stream", "chars", "module", "glibc", "ICU", "memcpy", "32B loop",
      "mod/glibc", "mod/ICU", "mod/floor");
  std::printf("%-15s %7s %8s %7s %7s %8s %8s %9s %8s %8s\n", "", "", "", "", "",
              "", "", "speed", "speed", "time");
  for (const Row &r : rows) {
    char icu_rate[16] = "n/a";
    char icu_ratio[16] = "n/a";
    if (r.icu > 0) {
      std::snprintf(icu_rate, sizeof icu_rate, "%.1f", mchars(r.chars, r.icu));
      std::snprintf(icu_ratio, sizeof icu_ratio, "%.2fx", r.icu / r.module);
    }
    std::printf("%-15s %7s %8.1f %7.1f %7s %8.1f %8.1f %8.2fx %8s %7.2fx\n",
                r.name, size_label(r.chars).c_str(), mchars(r.chars, r.module),
                mchars(r.chars, r.glibc), icu_rate, mchars(r.chars, r.memcpy_t),
                mchars(r.chars, r.loop_t), r.glibc / r.module, icu_ratio,
                r.module / r.floor_t());
  }
  std::printf(
      "  module writes 4 bytes per character, glibc and ICU 1 or 2; memcpy "
      "and the 32-byte\n  load/store loop copy the UTF-32 input (4 bytes per "
      "character); the floor is the\n  faster of the two. On jis0212-no-pck "
      "glibc runs in its skip mode (CP932//IGNORE)\n  and ICU with its "
      "default substitution.\n\n");

  // A host that offers 4 KiB of output at a time, against one call.
  const Stream &jp = streams[0];
  constexpr size_t kRoom = 4096;
  Bytes room(kRoom);
  std::printf(
      "host-style: japanese stream, 4 KiB output drained on every E2BIG\n");
  std::printf("%-8s %12s %12s %8s\n", "chars", "single", "4 KiB", "ratio");
  double host_ratio[2] = {0, 0};
  for (size_t chars : {opt.large, opt.small}) {
    const std::vector<double> t = median_seconds(
        opt, {[&] { module.convert(jp.bytes, chars, out.data(), cap); },
              [&] {
                if (module.convert_drained(jp.bytes, chars, room.data(),
                                           kRoom) != chars * 4) {
                  die("host-style run lost output");
                }
              }});
    host_ratio[chars == opt.large ? 0 : 1] = t[0] / t[1];
    std::printf("%-8s %7.1f Mc/s %7.1f Mc/s %7.2fx\n",
                size_label(chars).c_str(), mchars(chars, t[0]),
                mchars(chars, t[1]), t[0] / t[1]);
  }
  std::printf("\n");

  // One-shot conversions (open, convert, end-of-input call, close in every
  // call) against reset + one _icv_iconv call on an open descriptor, on the
  // same japanese text; the small calls with what they cost over the
  // per-character rate of the long string.
  std::printf(
      "one-shot strings (_icv_iconvstr) against reset + _icv_iconv on an "
      "open descriptor,\njapanese text\n");
  std::printf("%-8s %14s %12s %14s %12s\n", "chars", "iconvstr", "over rate",
              "reset+iconv", "over rate");
  double str_ratio = 0;
  double per_char_str = 0;
  double per_char_iconv = 0;
  for (size_t n : {opt.small, size_t{1}, size_t{8}, size_t{32}}) {
    Bytes str(jp.bytes.begin(), jp.bytes.begin() + static_cast<long>(n * 4));
    Bytes sout(n * 4);
    const std::vector<double> t = median_seconds(
        opt, {[&] {
                size_t il = str.size();
                size_t ol = sout.size();
                if (_icv_iconvstr(reinterpret_cast<char *>(str.data()), &il,
                                  reinterpret_cast<char *>(sout.data()), &ol,
                                  0) == static_cast<size_t>(-1) ||
                    il != 0) {
                  die("_icv_iconvstr failed");
                }
                clobber();
              },
              [&] { module.convert(str, n, sout.data(), sout.size()); }});
    if (n == opt.small) {
      str_ratio = t[0] / t[1];
      per_char_str = t[0] / static_cast<double>(n);
      per_char_iconv = t[1] / static_cast<double>(n);
      std::printf("%-8s %11.1f us %12s %11.1f us %12s\n", size_label(n).c_str(),
                  t[0] * 1e6, "", t[1] * 1e6, "");
    } else {
      const double dn = static_cast<double>(n);
      std::printf("%-8zu %11.1f ns %9.1f ns %11.1f ns %9.1f ns\n", n,
                  t[0] * 1e9, (t[0] - dn * per_char_str) * 1e9, t[1] * 1e9,
                  (t[1] - dn * per_char_iconv) * 1e9);
    }
  }
  std::printf(
      "  per character at %s: iconvstr %.2f ns, reset+iconv %.2f ns\n\n",
      size_label(opt.small).c_str(), per_char_str * 1e9, per_char_iconv * 1e9);

  const Row &jl = rows[0];
  const Row &al = rows[1];
  const Row &xl = rows[2];
  const Row &js = rows[3];
  const Row &as = rows[4];
  const Row &xs = rows[5];
  std::printf("targets (one run, interleaved medians%s)\n",
              opt.quick ? "; --quick: informative only" : "");
  using bench::at_least;
  using bench::at_most;
  const std::string L = size_label(opt.large);
  const std::string S = size_label(opt.small);
  at_most("japanese " + L + ": module time / copy floor",
          jl.module / jl.floor_t(), 1.3);
  at_most("ascii " + L + ": module time / copy floor", al.module / al.floor_t(),
          1.15);
  at_most("japanese " + S + ": module time / copy floor",
          js.module / js.floor_t(), 4.5);
  at_most("ascii " + S + ": module time / copy floor", as.module / as.floor_t(),
          1.6);
  at_least("japanese " + L + ": module speed / glibc CP932",
           jl.glibc / jl.module, 7.0);
  at_least("japanese " + S + ": module speed / glibc CP932",
           js.glibc / js.module, 7.0);
  at_least("jis0212-no-pck " + L + ": rate / japanese rate",
           jl.module / xl.module, 0.5);
  at_least("jis0212-no-pck " + S + ": rate / japanese rate",
           js.module / xs.module, 0.5);
  at_least("host-style 4 KiB " + L + ": rate / single call", host_ratio[0],
           0.8);
  at_least("host-style 4 KiB " + S + ": rate / single call", host_ratio[1],
           0.8);
  at_most("_icv_iconvstr " + S + ": time / _icv_iconv", str_ratio, 1.25);
  return 0;
}
