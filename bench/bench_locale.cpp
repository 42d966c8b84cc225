// The modules of the locales' byte forms on the benchmark's seeded Japanese
// text, side by side with the nearest conversions a user of the system
// iconv has, and with the copy floor of what each module writes:
//
//   module                  reads                  against glibc
//   PCK_TO_wchar_t-PCK      Shift_JIS bytes        CP932 -> UTF-32LE
//   eucJP_TO_wchar_t-eucJP  EUC-JP bytes           CP932 -> UTF-32LE
//   wchar_t-PCK_TO_PCK      pckwchar units         UTF-32LE -> CP932
//   wchar_t-eucJP_TO_eucJP  eucwchar units         UTF-32LE -> CP932
//
// The Shift_JIS and EUC-JP bytes come from the system iconv. Each module's
// output is first checked without the modules' help: the wide characters
// against the bytes they stand for (the arithmetic of vok_pckwchar.h, the
// eucwchar bit fields), the bytes against glibc's. The modules export the
// same names, so each is loaded on its own (RTLD_LOCAL) from the build's
// module folder and called through _icv_open, _icv_iconv and _icv_close.
// Every converter and copy is timed in the same interleaved rounds, and the
// run ends with the list of targets, each PASS or FAIL.
//
//   vok_bench_locale [--quick] [--large=CHARS] [--small=CHARS] [--reps=N]
//                    [--seed=N]
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "copy_floor.h"
#include "corpus.h"
#include "vok_pckwchar.h"

#ifndef VOK_MODULE_DIR
#error "VOK_MODULE_DIR must name the build's module folder"
#endif

namespace {

using bench::Bytes;
using bench::die;
using bench::mchars;
using bench::size_label;

// The three entry points of one module, loaded on its own, with one
// descriptor that each conversion resets first.
struct Loaded {
  void *so = nullptr;
  void *cd = nullptr;
  size_t (*iconv)(void *, char **, size_t *, char **, size_t *) = nullptr;
  void (*close)(void *) = nullptr;

  explicit Loaded(const char *name) {
    const std::string path = std::string(VOK_MODULE_DIR) + "/" + name + ".so";
    so = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (so == nullptr) die(dlerror());
    auto open = reinterpret_cast<void *(*)()>(dlsym(so, "_icv_open"));
    iconv = reinterpret_cast<decltype(iconv)>(dlsym(so, "_icv_iconv"));
    close = reinterpret_cast<decltype(close)>(dlsym(so, "_icv_close"));
    if (open == nullptr || iconv == nullptr || close == nullptr) {
      die("a module lacks an entry point");
    }
    cd = open();
    if (cd == reinterpret_cast<void *>(-1)) die("_icv_open failed");
  }
  ~Loaded() {
    close(cd);
    dlclose(so);
  }
  Loaded(const Loaded &) = delete;
  Loaded &operator=(const Loaded &) = delete;

  // One call over the whole input after a reset. Returns the bytes written.
  size_t run(const Bytes &in, unsigned char *out, size_t cap) const {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in.data()));
    size_t il = in.size();
    char *op = reinterpret_cast<char *>(out);
    size_t ol = cap;
    if (iconv(cd, &ip, &il, &op, &ol) != 0 || il != 0) {
      die("module conversion failed or counted a character as irreversible");
    }
    return cap - ol;
  }
};

uint32_t le32_at(const unsigned char *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The bytes that PCK wide characters stand for, by the arithmetic.
Bytes pck_bytes_of(const unsigned char *w, size_t n) {
  Bytes b;
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const uint32_t code = vok_pckwchar_to_sjis(le32_at(w + i));
    if (code > 0xFF) b.push_back(static_cast<unsigned char>(code >> 8));
    b.push_back(static_cast<unsigned char>(code));
  }
  return b;
}

// The bytes that EUC wide characters stand for, by their bit fields: the
// tag (code set) in bits 28 and 29, the bytes less their top bit in bits
// 7-13 and 0-6.
Bytes euc_bytes_of(const unsigned char *w, size_t n) {
  Bytes b;
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const uint32_t u = le32_at(w + i);
    const auto first = static_cast<unsigned char>(0x80 | (u >> 7 & 0x7F));
    const auto last = static_cast<unsigned char>(0x80 | (u & 0x7F));
    switch (u >> 28) {
      case 0:
        b.push_back(static_cast<unsigned char>(u));
        break;
      case 1:
        b.insert(b.end(), {0x8E, last});
        break;
      case 2:
        b.insert(b.end(), {0x8F, first, last});
        break;
      default:
        b.insert(b.end(), {first, last});
        break;
    }
  }
  return b;
}

// The text of one size in every form the converters read.
struct Inputs {
  size_t chars;
  Bytes utf32, sjis, euc, pckw, eucw;
};

Inputs make_inputs(const std::vector<uint32_t> &text, size_t chars,
                   const Loaded &pck_in, const Loaded &euc_in) {
  Inputs in;
  in.chars = chars;
  in.utf32 = corpus::le_bytes(std::vector<uint32_t>(
      text.begin(), text.begin() + static_cast<long>(chars)));
  Bytes buf(chars * 4 + 16);
  auto to = [&](const char *charset) {
    corpus::Iconv cd(charset, "UTF-32LE");
    size_t len = buf.size();
    if (!cd.convert(in.utf32.data(), in.utf32.size(), buf.data(), len)) {
      die("glibc conversion failed");
    }
    return Bytes(buf.begin(), buf.begin() + static_cast<long>(len));
  };
  in.sjis = to("CP932");
  in.euc = to("EUC-JP");
  // The wide forms are the byte modules' output, checked against the bytes.
  auto widen = [&](const Loaded &m, const Bytes &bytes,
                   Bytes (*back)(const unsigned char *, size_t)) {
    const size_t n = m.run(bytes, buf.data(), buf.size());
    if (n != chars * 4 || back(buf.data(), n) != bytes) {
      die("a module's wide characters do not stand for its input bytes");
    }
    return Bytes(buf.begin(), buf.begin() + static_cast<long>(n));
  };
  in.pckw = widen(pck_in, in.sjis, pck_bytes_of);
  in.eucw = widen(euc_in, in.euc, euc_bytes_of);
  return in;
}

struct Way {
  const char *module;     // the module's file name
  const char *glibc_way;  // what glibc converts
  const Loaded *loaded;
  corpus::Iconv *glibc;
  Bytes Inputs::*module_input;
  Bytes Inputs::*glibc_input;
  Bytes Inputs::*expected;  // the module's output, when known beforehand
};

}  // namespace

int main(int argc, char **argv) {
  const bench::Options opt = bench::parse(argc, argv);
  const Loaded pck_in("PCK_TO_wchar_t-PCK"), euc_in("eucJP_TO_wchar_t-eucJP");
  const Loaded pck_out("wchar_t-PCK_TO_PCK"), euc_out("wchar_t-eucJP_TO_eucJP");

  const corpus::Pools pools = corpus::make_pools();
  const std::vector<uint32_t> text =
      corpus::japanese(pools, opt.large, opt.seed);
  const Inputs large = make_inputs(text, opt.large, pck_in, euc_in);
  const Inputs small = make_inputs(text, opt.small, pck_in, euc_in);

  corpus::Iconv cp932_utf32("UTF-32LE", "CP932");
  corpus::Iconv utf32_cp932("CP932", "UTF-32LE");
  const std::vector<Way> ways = {
      {"PCK_TO_wchar_t-PCK", "CP932 -> UTF-32LE", &pck_in, &cp932_utf32,
       &Inputs::sjis, &Inputs::sjis, &Inputs::pckw},
      {"eucJP_TO_wchar_t-eucJP", "CP932 -> UTF-32LE", &euc_in, &cp932_utf32,
       &Inputs::euc, &Inputs::sjis, &Inputs::eucw},
      {"wchar_t-PCK_TO_PCK", "UTF-32LE -> CP932", &pck_out, &utf32_cp932,
       &Inputs::pckw, &Inputs::utf32, &Inputs::sjis},
      {"wchar_t-eucJP_TO_eucJP", "UTF-32LE -> CP932", &euc_out, &utf32_cp932,
       &Inputs::eucw, &Inputs::utf32, &Inputs::euc},
  };

  bench::print_header(
      "The locales' byte forms against glibc iconv and the copy floor",
      VOK_MODULE_DIR, opt, "", large.sjis.size(), large.euc.size());

  const size_t cap = opt.large * 4 + 64;
  Bytes out(cap, 0);
  // The way back must give the bytes glibc wrote; the way there was checked
  // against the bytes when the inputs were made.
  for (const Way &w : ways) {
    const Bytes &want = large.*w.expected;
    const size_t n = w.loaded->run(large.*w.module_input, out.data(), cap);
    if (n != want.size() || std::memcmp(out.data(), want.data(), n) != 0) {
      std::fprintf(stderr, "%s: output differs\n", w.module);
      die("a module's output is not what it must be");
    }
    std::printf("check %-24s output as expected (%zu bytes)\n", w.module, n);
  }
  std::printf("\n");

  struct Row {
    const Way *way;
    size_t chars;
    double module, glibc, floor;
  };
  std::vector<Row> rows;
  Bytes src(cap, 0x5A);
  for (const Inputs *in : {&large, &small}) {
    std::vector<std::function<void()>> fs;
    for (const Way &w : ways) {
      const size_t bytes = (in->*w.expected).size();
      fs.push_back([&, in] {
        w.loaded->run(in->*w.module_input, out.data(), cap);
        bench::clobber();
      });
      fs.push_back([&, in] {
        size_t len = cap;
        if (!w.glibc->convert((in->*w.glibc_input).data(),
                              (in->*w.glibc_input).size(), out.data(), len)) {
          die("glibc conversion failed");
        }
        bench::clobber();
      });
      fs.push_back([&, bytes] {
        std::memcpy(out.data(), src.data(), bytes);
        bench::clobber();
      });
      fs.push_back([&, bytes] {
        floor_copy::copy32(out.data(), src.data(), bytes);
        bench::clobber();
      });
    }
    const std::vector<double> t = bench::median_seconds(opt, fs);
    for (size_t i = 0; i < ways.size(); ++i) {
      rows.push_back({&ways[i], in->chars, t[4 * i], t[4 * i + 1],
                      std::min(t[4 * i + 2], t[4 * i + 3])});
    }
  }

  std::printf(
      "throughput in million characters per second (Mchar/s)\n"
      "%-24s %-19s %7s %8s %7s %8s %9s %9s\n",
      "module", "glibc", "chars", "module", "glibc", "floor", "mod/glibc",
      "mod/floor");
  for (const Row &r : rows) {
    std::printf("%-24s %-19s %7s %8.1f %7.1f %8.1f %8.2fx %8.2fx\n",
                r.way->module, r.way->glibc_way, size_label(r.chars).c_str(),
                mchars(r.chars, r.module), mchars(r.chars, r.glibc),
                mchars(r.chars, r.floor), r.glibc / r.module,
                r.module / r.floor);
  }
  std::printf(
      "  floor: the faster of memcpy and a 32-byte load/store loop copying "
      "as many bytes as\n  the module writes (4 per character, or the "
      "character's 1 to 3 bytes).\n\n");

  std::printf("targets (one run, interleaved medians%s)\n",
              opt.quick ? "; --quick: informative only" : "");
  for (const Row &r : rows) {
    const std::string what =
        std::string(r.way->module) + " " + size_label(r.chars);
    bench::at_least(what + ": speed / glibc " + r.way->glibc_way,
                    r.glibc / r.module, 10.0);
    if (r.chars == opt.large) {
      bench::at_most(what + ": time / copy floor", r.module / r.floor, 2.0);
    }
  }
  return 0;
}
