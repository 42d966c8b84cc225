// What the benchmarks share: the command line, the clock, medians of
// interleaved rounds and the PASS/FAIL lines of the target list.
#ifndef VOK_BENCH_UTIL_H
#define VOK_BENCH_UTIL_H

#include <errno.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<unsigned char>;

struct Options {
  size_t large = size_t{16} << 20;  // memory-bound
  size_t small = size_t{64} << 10;  // cache-resident
  int reps = 7;
  double min_sample = 0.02;  // seconds per timed sample
  uint64_t seed = 20240601;
  bool quick = false;
};

[[noreturn]] inline void die(const char *what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::exit(1);
}

inline double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) +
         1e-9 * static_cast<double>(ts.tv_nsec);
}

// Keeps the compiler from dropping stores nobody reads.
inline void clobber() { asm volatile("" ::: "memory"); }

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Median seconds of one call of each of fs. One untimed call of each warms
// caches and sizes its samples (each sample repeats the call until it lasts
// min_sample). The samples are taken in rounds, one of each function per
// round, so that a slow spell on a shared machine hits all of them alike
// and the ratios between them stay sound.
inline std::vector<double> median_seconds(
    const Options &opt, const std::vector<std::function<void()>> &fs) {
  std::vector<long> iters;
  for (const auto &f : fs) {
    const double t0 = now();
    f();
    const double once = std::max(now() - t0, 1e-9);
    iters.push_back(
        std::max(1L, static_cast<long>(std::ceil(opt.min_sample / once))));
  }
  std::vector<std::vector<double>> samples(fs.size());
  for (int r = 0; r < opt.reps; ++r) {
    for (size_t k = 0; k < fs.size(); ++k) {
      const double t0 = now();
      for (long i = 0; i < iters[k]; ++i) fs[k]();
      samples[k].push_back((now() - t0) / static_cast<double>(iters[k]));
    }
  }
  std::vector<double> medians;
  for (auto &v : samples) medians.push_back(median(v));
  return medians;
}

inline double mchars(size_t chars, double t) {
  return static_cast<double>(chars) / t / 1e6;
}

inline std::string size_label(size_t chars) {
  char b[32];
  if (chars % (1u << 20) == 0) {
    std::snprintf(b, sizeof b, "%zu Mi", chars >> 20);
  } else if (chars % (1u << 10) == 0) {
    std::snprintf(b, sizeof b, "%zu Ki", chars >> 10);
  } else {
    std::snprintf(b, sizeof b, "%zu", chars);
  }
  return b;
}

inline std::string cpu_name() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("model name", 0) == 0) {
      const size_t c = line.find(':');
      if (c != std::string::npos) return line.substr(c + 2);
    }
  }
  return "unknown";
}

// The lines that open a report on the japanese stream: what ran where, the
// text (stream_note says more of it, or is empty) and how the figures were
// taken.
inline void print_header(const char *title, const char *module_dir,
                         const Options &opt, const char *stream_note,
                         size_t sjis_bytes, size_t euc_bytes) {
  std::printf("%s\n", title);
  std::printf("cpu: %s\ncompiler: %s\nmodules: %s\n", cpu_name().c_str(),
              __VERSION__, module_dir);
  std::printf(
      "text: seed %llu, the japanese stream of vok_bench%s; %zu Shift_JIS "
      "bytes, %zu EUC-JP bytes at %s\n",
      static_cast<unsigned long long>(opt.seed), stream_note, sjis_bytes,
      euc_bytes, size_label(opt.large).c_str());
  std::printf(
      "figures: median of %d interleaved samples, each >= %.0f ms%s\n\n",
      opt.reps, opt.min_sample * 1e3,
      opt.quick ? "  (--quick: smoke run, timings not meaningful)" : "");
}

inline bool parse_size(const char *arg, const char *key, size_t &v) {
  const size_t n = std::strlen(key);
  if (std::strncmp(arg, key, n) != 0) return false;
  v = std::strtoull(arg + n, nullptr, 10);
  return true;
}

// --quick: a smoke run (small streams, few repetitions) whose timings mean
// nothing.
inline Options parse(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    size_t v = 0;
    if (std::strcmp(a, "--quick") == 0) {
      o.quick = true;
      o.large = size_t{256} << 10;
      o.small = size_t{4} << 10;
      o.reps = 3;
      o.min_sample = 0.002;
    } else if (parse_size(a, "--large=", v)) {
      o.large = v;
    } else if (parse_size(a, "--small=", v)) {
      o.small = v;
    } else if (parse_size(a, "--reps=", v)) {
      o.reps = static_cast<int>(v);
    } else if (parse_size(a, "--seed=", v)) {
      o.seed = v;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--quick] [--large=CHARS] [--small=CHARS] "
                   "[--reps=N] [--seed=N]\n",
                   argv[0]);
      std::exit(2);
    }
  }
  if (o.large == 0 || o.small == 0 || o.small > o.large || o.reps < 1) {
    die("sizes must be 0 < small <= large and reps at least 1");
  }
  return o;
}

inline std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// One line of the target list.
inline void target(const std::string &what, double value, bool pass,
                   const char *unit) {
  std::printf("  [%s] %-60s %6.2f%s\n", pass ? "PASS" : "FAIL", what.c_str(),
              value, unit);
}

inline void at_most(const std::string &what, double v, double limit) {
  target(what + " <= " + fmt(limit), v, v <= limit, "x");
}

inline void at_least(const std::string &what, double v, double limit) {
  target(what + " >= " + fmt(limit), v, v >= limit, "x");
}

}  // namespace bench

#endif  // VOK_BENCH_UTIL_H
