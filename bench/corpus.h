// Seeded input streams for the benchmark and the allocation test: a
// Japanese text mix, plain ASCII, and JIS X 0212 characters that have no
// PCK code. The Japanese and JIS X 0212 code points come from the system
// iconv (EUC-JP to UTF-32LE), filtered against its CP932 converter, so the
// streams do not depend on the module under measurement.
#ifndef VOK_BENCH_CORPUS_H
#define VOK_BENCH_CORPUS_H

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace corpus {

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n), n > 0.
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }

 private:
  uint64_t s_;
};

// One system iconv converter, closed on scope exit.
class Iconv {
 public:
  Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "corpus: iconv_open(%s, %s) failed\n", to, from);
      std::exit(2);
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv &) = delete;
  Iconv &operator=(const Iconv &) = delete;

  // Converts the whole of in; false if the converter rejects any of it.
  bool convert(const void *in, size_t inlen, void *out, size_t &outlen) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char *ip = static_cast<char *>(const_cast<void *>(in));
    char *op = static_cast<char *>(out);
    size_t il = inlen;
    size_t ol = outlen;
    const size_t r = iconv(cd_, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1) || il != 0) return false;
    outlen -= ol;
    return true;
  }

 private:
  iconv_t cd_;
};

struct Pools {
  std::vector<uint32_t> hiragana, katakana, punctuation, kanji1, kanji2;
  std::vector<uint32_t> jis0212;  // mapped by EUC-JP, rejected by CP932
};

// Code point of one EUC-JP character, if it maps to a single BMP character
// that CP932 accepts (want_cp932) or rejects (!want_cp932).
inline bool euc_code_point(Iconv &from_euc, Iconv &to_cp932,
                           const unsigned char *euc, size_t len,
                           bool want_cp932, uint32_t &cp) {
  unsigned char u[16];
  size_t ulen = sizeof u;
  if (!from_euc.convert(euc, len, u, ulen) || ulen != 4) return false;
  cp = static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8 |
       static_cast<uint32_t>(u[2]) << 16 | static_cast<uint32_t>(u[3]) << 24;
  if (cp >= 0x10000) return false;
  unsigned char s[8];
  size_t slen = sizeof s;
  return to_cp932.convert(u, 4, s, slen) == want_cp932;
}

inline Pools make_pools() {
  Iconv from_euc("UTF-32LE", "EUC-JP");
  Iconv to_cp932("CP932", "UTF-32LE");
  Pools p;
  auto rows = [&](int first, int last, std::vector<uint32_t> &pool) {
    for (int row = first; row <= last; ++row) {
      for (int col = 1; col <= 94; ++col) {
        const unsigned char euc[2] = {static_cast<unsigned char>(0xA0 + row),
                                      static_cast<unsigned char>(0xA0 + col)};
        uint32_t cp;
        if (euc_code_point(from_euc, to_cp932, euc, 2, true, cp)) {
          pool.push_back(cp);
        }
      }
    }
  };
  rows(4, 4, p.hiragana);
  rows(5, 5, p.katakana);
  rows(16, 47, p.kanji1);
  rows(48, 84, p.kanji2);
  // The marks that ordinary prose uses most: 、 。 「 」 ・ ー （ ）
  p.punctuation = {0x3001, 0x3002, 0x300C, 0x300D,
                   0x30FB, 0x30FC, 0xFF08, 0xFF09};
  for (int row = 16; row <= 77; ++row) {
    for (int col = 1; col <= 94; ++col) {
      const unsigned char euc[3] = {0x8F,
                                    static_cast<unsigned char>(0xA0 + row),
                                    static_cast<unsigned char>(0xA0 + col)};
      uint32_t cp;
      if (euc_code_point(from_euc, to_cp932, euc, 3, false, cp)) {
        p.jis0212.push_back(cp);
      }
    }
  }
  if (p.hiragana.empty() || p.katakana.empty() || p.kanji1.empty() ||
      p.kanji2.empty() || p.jis0212.empty()) {
    std::fprintf(stderr, "corpus: the system iconv lacks EUC-JP or CP932\n");
    std::exit(2);
  }
  return p;
}

// Printable ASCII with spaces and the odd line break.
inline uint32_t ascii_char(Rng &rng) {
  const size_t r = rng.below(100);
  if (r < 16) return ' ';
  if (r < 18) return '\n';
  return static_cast<uint32_t>(0x21 + rng.below(0x7F - 0x21));
}

// About a third ASCII; the rest hiragana 42%, level-1 kanji 32%, katakana
// 12%, punctuation 10%, level-2 kanji 4%. Characters come in runs: each one
// keeps the class of the one before with probability 3/4, otherwise draws a
// class afresh by these weights, which leaves the proportions unchanged.
inline std::vector<uint32_t> japanese(const Pools &p, size_t n, uint64_t seed) {
  Rng rng(seed);
  std::vector<uint32_t> out;
  out.reserve(n);
  int cls = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i == 0 || rng.below(4) == 0) {
      const size_t r = rng.below(300);
      if (r < 100) {
        cls = 0;  // ASCII
      } else {
        const size_t k = (r - 100) / 2;  // 0..99
        cls = k < 42 ? 1 : k < 74 ? 2 : k < 86 ? 3 : k < 96 ? 4 : 5;
      }
    }
    const std::vector<uint32_t> *pool = nullptr;
    switch (cls) {
      case 0:
        out.push_back(ascii_char(rng));
        continue;
      case 1:
        pool = &p.hiragana;
        break;
      case 2:
        pool = &p.kanji1;
        break;
      case 3:
        pool = &p.katakana;
        break;
      case 4:
        pool = &p.punctuation;
        break;
      default:
        pool = &p.kanji2;
        break;
    }
    out.push_back((*pool)[rng.below(pool->size())]);
  }
  return out;
}

inline std::vector<uint32_t> ascii(size_t n, uint64_t seed) {
  Rng rng(seed);
  std::vector<uint32_t> out(n);
  for (auto &c : out) c = ascii_char(rng);
  return out;
}

inline std::vector<uint32_t> jis0212(const Pools &p, size_t n, uint64_t seed) {
  Rng rng(seed);
  std::vector<uint32_t> out(n);
  for (auto &c : out) c = p.jis0212[rng.below(p.jis0212.size())];
  return out;
}

// Little-endian UTF-32 without a byte-order mark.
inline std::vector<unsigned char> le_bytes(const std::vector<uint32_t> &cps) {
  std::vector<unsigned char> b(cps.size() * 4);
  for (size_t i = 0; i < cps.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      b[i * 4 + k] = static_cast<unsigned char>(cps[i] >> (8 * k));
    }
  }
  return b;
}

}  // namespace corpus

#endif  // VOK_BENCH_CORPUS_H
