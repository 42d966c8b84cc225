// The rest of the module family side by side with the system iconv, on the
// benchmark's seeded Japanese text:
//
//   wchar_t-PCK_TO_UTF-8     against glibc CP932 -> UTF-8 on the same text as
//                            Shift_JIS bytes;
//   wchar_t-eucJP_TO_UTF-8   against glibc EUC-JP -> UTF-8 on the same text
//                            as EUC-JP bytes;
//   wchar_t-PCK_TO_UTF-32    against glibc CP932 -> UTF-32LE, and
//   wchar_t-eucJP_TO_UTF-32  against glibc EUC-JP -> UTF-32LE, on the same
//                            bytes, when built;
//   UTF-32_TO_wchar_t-eucJP  against glibc UTF-32LE -> EUC-JP, when that
//                            module is built;
//   UTF-8_TO_wchar_t-PCK     against glibc UTF-8 -> CP932 on the same UTF-8
//                            bytes, when built;
//   UTF-8_TO_wchar_t-eucJP   against glibc UTF-8 -> EUC-JP on the same UTF-8
//                            bytes, when built.
//
// The Shift_JIS and EUC-JP bytes come from the system iconv; the pckwchar
// units from the arithmetic of vok_pckwchar.h, the eucwchar units from the
// family's own __get_eucwchar. The modules export the same names, so each
// is loaded on its own (RTLD_LOCAL) from the build's module folder, whose
// absolute path is compiled in, and called through _icv_open, _icv_iconv and
// _icv_close. Each module's output is first checked against glibc's; then
// every converter is timed in the same interleaved rounds and the run ends
// with the list of targets, each PASS or FAIL.
//
//   vok_bench_family [--quick] [--large=CHARS] [--small=CHARS] [--reps=N]
//                    [--seed=N]
//   vok_bench_family --write-utf8=FILE [--large=CHARS] [--seed=N]
//
// The second form only writes the text of the large stream as UTF-8 to
// FILE (the input of the whole-process benchmark, scripts/bench_process.sh)
// and exits.
#include <dlfcn.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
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

// One module, loaded on its own so that its exported names do not meet
// those of the others, with one descriptor that every stream resets.
class Module {
 public:
  // Null when the file does not exist; dies when it exists but cannot be
  // used.
  static std::unique_ptr<Module> load(const char *name) {
    const std::string path = std::string(VOK_MODULE_DIR) + "/" + name + ".so";
    if (path[0] != '/') die("the module folder is not an absolute path");
    if (access(path.c_str(), F_OK) != 0) return nullptr;
    return std::unique_ptr<Module>(new Module(path));
  }
  ~Module() {
    close_(cd_);
    dlclose(so_);
  }
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  // One call over the whole input after a reset. Returns the bytes written.
  size_t convert(const Bytes &in, unsigned char *out, size_t cap,
                 size_t *result = nullptr) const {
    if (iconv_(cd_, nullptr, nullptr, nullptr, nullptr) != 0) {
      die("module reset failed");
    }
    char *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in.data()));
    size_t il = in.size();
    char *op = reinterpret_cast<char *>(out);
    size_t ol = cap;
    const size_t r = iconv_(cd_, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1) || il != 0)
      die("module conversion failed");
    if (result) *result = r;
    return cap - ol;
  }

  void *symbol(const char *name) const {
    void *p = dlsym(so_, name);
    if (p == nullptr) die(dlerror());
    return p;
  }

 private:
  using Open = void *(*)();
  using Iconv = size_t (*)(void *, char **, size_t *, char **, size_t *);
  using Close = void (*)(void *);

  explicit Module(const std::string &path)
      : so_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (so_ == nullptr) die(dlerror());
    const auto open = reinterpret_cast<Open>(symbol("_icv_open"));
    iconv_ = reinterpret_cast<Iconv>(symbol("_icv_iconv"));
    close_ = reinterpret_cast<Close>(symbol("_icv_close"));
    cd_ = open();
    if (cd_ == reinterpret_cast<void *>(-1)) die("_icv_open failed");
  }

  void *so_;
  Iconv iconv_ = nullptr;
  Close close_ = nullptr;
  void *cd_ = nullptr;
};

// The system iconv over a whole buffer in one call (the converter of the
// corpus, which resets it first). Returns the bytes written.
size_t glibc_convert(corpus::Iconv &cd, const Bytes &in, unsigned char *out,
                     size_t cap) {
  size_t len = cap;
  if (!cd.convert(in.data(), in.size(), out, len)) {
    die("glibc conversion failed");
  }
  return len;
}

void put_le32(Bytes &b, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    b.push_back(static_cast<unsigned char>(v >> 8 * k));
}

// The pckwchar units of Shift_JIS bytes, one per character.
Bytes pck_units(const Bytes &sjis) {
  Bytes w;
  for (size_t i = 0; i < sjis.size(); ++i) {
    uint32_t code = sjis[i];
    if (code >= 0x80 && !(code >= 0xA1 && code <= 0xDF)) {
      if (i + 1 >= sjis.size()) die("Shift_JIS text ends inside a character");
      code = code << 8 | sjis[++i];
    }
    put_le32(w, vok_sjis_to_pckwchar(code));
  }
  return w;
}

using GetEucwchar = uint32_t (*)(int codeset, int byte1, int byte2);

// The eucwchar units of EUC-JP bytes, one per character, by the family's
// builder.
Bytes euc_units(const Bytes &euc, GetEucwchar get) {
  Bytes w;
  for (size_t i = 0; i < euc.size(); ++i) {
    const int b = euc[i];
    const size_t need = b < 0x80 ? 0 : b == 0x8F ? 2 : 1;
    if (i + need >= euc.size()) die("EUC-JP text ends inside a character");
    uint32_t u;
    if (b < 0x80) {
      u = get(0, b, 0);
    } else if (b == 0x8E) {
      u = get(2, euc[i + 1], 0);
    } else if (b == 0x8F) {
      u = get(3, euc[i + 1], euc[i + 2]);
    } else {
      u = get(1, b, euc[i + 1]);
    }
    i += need;
    put_le32(w, u);
  }
  return w;
}

// The code points of UTF-8 bytes (well-formed, as both sides write it).
std::vector<uint32_t> utf8_code_points(const unsigned char *p, size_t n) {
  std::vector<uint32_t> cps;
  for (size_t i = 0; i < n;) {
    const unsigned b = p[i];
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t cp = len == 1 ? b : b & (0x3Fu >> (len - 1));
    for (size_t k = 1; k < len && i + k < n; ++k)
      cp = cp << 6 | (p[i + k] & 0x3Fu);
    cps.push_back(cp);
    i += len;
  }
  return cps;
}

// Dies with the first character where two outputs differ, decoded.
void must_agree(const char *what, const std::vector<uint32_t> &module,
                const std::vector<uint32_t> &glibc) {
  const size_t n = std::min(module.size(), glibc.size());
  for (size_t i = 0; i < n; ++i) {
    if (module[i] != glibc[i]) {
      std::fprintf(stderr,
                   "%s: character %zu is 0x%04X from the module, 0x%04X from "
                   "glibc\n",
                   what, i, module[i], glibc[i]);
      die("module and glibc disagree");
    }
  }
  if (module.size() != glibc.size()) {
    std::fprintf(stderr, "%s: %zu characters from the module, %zu from glibc\n",
                 what, module.size(), glibc.size());
    die("module and glibc disagree");
  }
}

std::vector<uint32_t> le32_units(const unsigned char *p, size_t n) {
  std::vector<uint32_t> u;
  for (size_t i = 0; i + 4 <= n; i += 4) {
    u.push_back(p[i] | p[i + 1] << 8 | p[i + 2] << 16 |
                static_cast<uint32_t>(p[i + 3]) << 24);
  }
  return u;
}

// The text of one size in every form the converters read.
struct Inputs {
  size_t chars;
  Bytes utf32, utf8, sjis, pck, euc, eucw;
};

Inputs make_inputs(const std::vector<uint32_t> &text, size_t chars,
                   GetEucwchar get) {
  Inputs in;
  in.chars = chars;
  in.utf32 = corpus::le_bytes(std::vector<uint32_t>(
      text.begin(), text.begin() + static_cast<long>(chars)));
  Bytes buf(chars * 4 + 16);
  auto to = [&](const char *charset) {
    corpus::Iconv cd(charset, "UTF-32LE");
    return Bytes(buf.begin(),
                 buf.begin() + static_cast<long>(glibc_convert(
                                   cd, in.utf32, buf.data(), buf.size())));
  };
  in.utf8 = to("UTF-8");
  in.sjis = to("CP932");
  in.euc = to("EUC-JP");
  in.pck = pck_units(in.sjis);
  in.eucw = euc_units(in.euc, get);
  if (in.pck.size() != chars * 4 || in.eucw.size() != chars * 4) {
    die("a character count changed on the way");
  }
  return in;
}

// One module against glibc on the same text, each reading its own form.
struct Pair {
  const char *name;       // the module's file name
  const char *way;        // its direction, short
  const char *glibc_way;  // what glibc converts
  const Module *module;   // null: not built
  corpus::Iconv *glibc;
  Bytes Inputs::*module_input;
  Bytes Inputs::*glibc_input;
  // What the module writes: UTF-8 or UTF-32LE as glibc does, or
  // wide-character units where glibc writes EUC-JP or Shift_JIS bytes.
  enum Output { kUtf8, kUtf32, kEucUnits, kPckUnits } output;
  double target;  // at least this many times glibc's speed

  size_t run_module(const Inputs &in, unsigned char *out, size_t cap,
                    size_t *result = nullptr) const {
    return module->convert(in.*module_input, out, cap, result);
  }
  size_t run_glibc(const Inputs &in, unsigned char *out, size_t cap) const {
    return glibc_convert(*glibc, in.*glibc_input, out, cap);
  }
};

// Takes --write-utf8=FILE out of the arguments: FILE, or null.
const char *take_write_utf8(int &argc, char **argv) {
  static constexpr char kKey[] = "--write-utf8=";
  const char *file = nullptr;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kKey, sizeof kKey - 1) == 0) {
      file = argv[i] + sizeof kKey - 1;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return file;
}

// Writes the UTF-8 bytes of the text to `file`.
void write_utf8(const char *file, const std::vector<uint32_t> &text) {
  const Bytes utf32 = corpus::le_bytes(text);
  Bytes utf8(text.size() * 4);
  corpus::Iconv to_utf8("UTF-8", "UTF-32LE");
  const size_t n = glibc_convert(to_utf8, utf32, utf8.data(), utf8.size());
  FILE *f = std::fopen(file, "wb");
  if (f == nullptr) die("cannot create the --write-utf8 file");
  const bool ok = std::fwrite(utf8.data(), 1, n, f) == n;
  if (std::fclose(f) != 0 || !ok) die("cannot write the --write-utf8 file");
  std::printf("%s: %zu characters, %zu bytes of UTF-8\n", file, text.size(), n);
}

}  // namespace

int main(int argc, char **argv) {
  const char *utf8_file = take_write_utf8(argc, argv);
  const bench::Options opt = bench::parse(argc, argv);
  if (utf8_file != nullptr) {
    write_utf8(utf8_file,
               corpus::japanese(corpus::make_pools(), opt.large, opt.seed));
    return 0;
  }

  const std::unique_ptr<Module> pck = Module::load("wchar_t-PCK_TO_UTF-8");
  const std::unique_ptr<Module> euc = Module::load("wchar_t-eucJP_TO_UTF-8");
  const std::unique_ptr<Module> pck32 = Module::load("wchar_t-PCK_TO_UTF-32");
  const std::unique_ptr<Module> euc32 = Module::load("wchar_t-eucJP_TO_UTF-32");
  const std::unique_ptr<Module> fwd = Module::load("UTF-32_TO_wchar_t-eucJP");
  const std::unique_ptr<Module> utf8_pck = Module::load("UTF-8_TO_wchar_t-PCK");
  const std::unique_ptr<Module> utf8_euc =
      Module::load("UTF-8_TO_wchar_t-eucJP");
  if (!pck || !euc) die("the wide-character to UTF-8 modules are not built");
  const auto get = reinterpret_cast<GetEucwchar>(euc->symbol("__get_eucwchar"));

  const corpus::Pools pools = corpus::make_pools();
  const std::vector<uint32_t> text =
      corpus::japanese(pools, opt.large, opt.seed);
  const Inputs large = make_inputs(text, opt.large, get);
  const Inputs small = make_inputs(text, opt.small, get);

  corpus::Iconv cp932_utf8("UTF-8", "CP932");
  corpus::Iconv euc_utf8("UTF-8", "EUC-JP");
  corpus::Iconv cp932_utf32("UTF-32LE", "CP932");
  corpus::Iconv euc_utf32("UTF-32LE", "EUC-JP");
  corpus::Iconv utf32_euc("EUC-JP", "UTF-32LE");
  corpus::Iconv utf8_cp932("CP932", "UTF-8");
  corpus::Iconv utf8_eucjp("EUC-JP", "UTF-8");

  // The EUC pair, both directions, and the ways back to UTF-32 are held to
  // the same 3x as the way back from PCK; the modules that read UTF-8 to 8x.
  const std::vector<Pair> pairs = {
      {"wchar_t-PCK_TO_UTF-8", "PCK -> UTF-8", "CP932 -> UTF-8", pck.get(),
       &cp932_utf8, &Inputs::pck, &Inputs::sjis, Pair::kUtf8, 3.0},
      {"wchar_t-eucJP_TO_UTF-8", "eucJP -> UTF-8", "EUC-JP -> UTF-8", euc.get(),
       &euc_utf8, &Inputs::eucw, &Inputs::euc, Pair::kUtf8, 3.0},
      {"wchar_t-PCK_TO_UTF-32", "PCK -> UTF-32", "CP932 -> UTF-32LE",
       pck32.get(), &cp932_utf32, &Inputs::pck, &Inputs::sjis, Pair::kUtf32,
       3.0},
      {"wchar_t-eucJP_TO_UTF-32", "eucJP -> UTF-32", "EUC-JP -> UTF-32LE",
       euc32.get(), &euc_utf32, &Inputs::eucw, &Inputs::euc, Pair::kUtf32, 3.0},
      {"UTF-32_TO_wchar_t-eucJP", "UTF-32 -> eucJP", "UTF-32LE -> EUC-JP",
       fwd.get(), &utf32_euc, &Inputs::utf32, &Inputs::utf32, Pair::kEucUnits,
       3.0},
      {"UTF-8_TO_wchar_t-PCK", "UTF-8 -> PCK", "UTF-8 -> CP932", utf8_pck.get(),
       &utf8_cp932, &Inputs::utf8, &Inputs::utf8, Pair::kPckUnits, 8.0},
      {"UTF-8_TO_wchar_t-eucJP", "UTF-8 -> eucJP", "UTF-8 -> EUC-JP",
       utf8_euc.get(), &utf8_eucjp, &Inputs::utf8, &Inputs::utf8,
       Pair::kEucUnits, 8.0},
  };

  bench::print_header(
      "The module family against glibc iconv on the same text", VOK_MODULE_DIR,
      opt,
      " (1/3 ASCII, hiragana, katakana,\n  punctuation, JIS X 0208 level 1+2 "
      "kanji)",
      large.sjis.size(), large.euc.size());

  const size_t cap = opt.large * 4 + 64;
  Bytes out(cap, 0);
  Bytes check(cap, 0);

  // The converters must agree before their speed means anything: the
  // module's UTF-8, decoded, against glibc's UTF-8 of the same text; the
  // forward module's units against those of glibc's EUC-JP bytes.
  for (const Pair &p : pairs) {
    if (p.module == nullptr) {
      std::printf("skip  %-24s not built (no %s.so in the module folder)\n",
                  p.name, p.name);
      continue;
    }
    size_t result = 0;
    const size_t m = p.run_module(large, out.data(), cap, &result);
    const size_t g = p.run_glibc(large, check.data(), cap);
    if (result != 0) die("the module counted characters as irreversible");
    if (p.output == Pair::kUtf32) {
      must_agree(p.name, le32_units(out.data(), m),
                 le32_units(check.data(), g));
      std::printf("check %-24s UTF-32 equals glibc %s (%zu)\n", p.name,
                  p.glibc_way, m / 4);
    } else if (p.output != Pair::kUtf8) {
      const Bytes bytes(check.begin(), check.begin() + static_cast<long>(g));
      const bool euc_out = p.output == Pair::kEucUnits;
      const Bytes units = euc_out ? euc_units(bytes, get) : pck_units(bytes);
      must_agree(p.name, le32_units(out.data(), m),
                 le32_units(units.data(), units.size()));
      std::printf("check %-24s units equal those of glibc's %s (%zu)\n", p.name,
                  euc_out ? "EUC-JP" : "CP932", m / 4);
    } else {
      must_agree(p.name, utf8_code_points(out.data(), m),
                 utf8_code_points(check.data(), g));
      std::printf("check %-24s UTF-8 equals glibc %s (%zu bytes)\n", p.name,
                  p.glibc_way, g);
    }
  }
  std::printf("\n");

  // Per size, every converter in the same rounds.
  struct Row {
    const Pair *pair;
    size_t chars;
    double module, glibc;
  };
  std::vector<Row> rows;
  for (const Inputs *in : {&large, &small}) {
    std::vector<std::function<void()>> fs;
    std::vector<const Pair *> timed;
    for (const Pair &p : pairs) {
      if (p.module == nullptr) continue;
      timed.push_back(&p);
      fs.push_back([&, in] {
        p.run_module(*in, out.data(), cap);
        bench::clobber();
      });
      fs.push_back([&, in] {
        p.run_glibc(*in, out.data(), cap);
        bench::clobber();
      });
    }
    const std::vector<double> t = bench::median_seconds(opt, fs);
    for (size_t i = 0; i < timed.size(); ++i) {
      rows.push_back({timed[i], in->chars, t[2 * i], t[2 * i + 1]});
    }
  }

  std::printf(
      "throughput in million characters per second (Mchar/s)\n"
      "%-24s %-19s %7s %8s %7s %9s\n",
      "module", "glibc", "chars", "module", "glibc", "mod/glibc");
  for (const Row &r : rows) {
    std::printf("%-24s %-19s %7s %8.1f %7.1f %8.2fx\n", r.pair->name,
                r.pair->glibc_way, size_label(r.chars).c_str(),
                mchars(r.chars, r.module), mchars(r.chars, r.glibc),
                r.glibc / r.module);
  }
  std::printf(
      "  the modules read 4-byte units (UTF-32 or wide characters) or UTF-8, "
      "glibc the same\n  text as Shift_JIS, EUC-JP, UTF-32 or the same UTF-8 "
      "bytes; both write UTF-8,\n  UTF-32LE, EUC-JP or CP932 (the forward "
      "modules 4-byte units).\n\n");

  std::printf("targets (one run, interleaved medians%s)\n",
              opt.quick ? "; --quick: informative only" : "");
  std::printf(
      "  (the EUC pair and the ways back to UTF-32 are held to the 3x of the "
      "PCK module's\n  way back, the UTF-8 readers to 8x)\n");
  for (const Row &r : rows) {
    bench::at_least(std::string(r.pair->way) + " " + size_label(r.chars) +
                        ": speed / glibc " + r.pair->glibc_way,
                    r.glibc / r.module, r.pair->target);
  }
  for (const Pair &p : pairs) {
    if (p.module == nullptr) {
      std::printf("  [SKIP] %s: not built\n", p.name);
    }
  }
  return 0;
}
