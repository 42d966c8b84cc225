// An independent model of UTF-8 input for the tests of the modules that
// read UTF-8: an encoder, a tokenizer that cuts a byte stream into
// characters, illegal maximal subparts and an incomplete tail (built from
// the encodings of every code point, not from the reader's rules), and the
// UTF-32 module of the same target, loaded on its own, whose output the
// UTF-8 module must give for every character.
#ifndef VOK_TESTS_UTF8_MODEL_H
#define VOK_TESTS_UTF8_MODEL_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "test_util.h"

namespace vt::utf8 {

inline Bytes encode(uint32_t u) {
  if (u < 0x80) return {static_cast<unsigned char>(u)};
  if (u < 0x800) {
    return {static_cast<unsigned char>(0xC0 | u >> 6),
            static_cast<unsigned char>(0x80 | (u & 0x3F))};
  }
  if (u < 0x10000) {
    return {static_cast<unsigned char>(0xE0 | u >> 12),
            static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F)),
            static_cast<unsigned char>(0x80 | (u & 0x3F))};
  }
  return {static_cast<unsigned char>(0xF0 | u >> 18),
          static_cast<unsigned char>(0x80 | (u >> 12 & 0x3F)),
          static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F)),
          static_cast<unsigned char>(0x80 | (u & 0x3F))};
}

inline Bytes encode(std::initializer_list<uint32_t> cps) {
  Bytes b;
  for (uint32_t u : cps) b = cat(b, encode(u));
  return b;
}

struct Token {
  enum Kind { kChar, kIllegal, kIncomplete } kind;
  size_t length;
  uint32_t code;
};

// Cuts streams by the set of all encodings and all their proper prefixes.
class Tokenizer {
 public:
  Tokenizer() {
    for (uint32_t u = 0; u <= 0x10FFFF; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      const Bytes b = encode(u);
      whole_.emplace(key(b.data(), b.size()), u);
      for (size_t k = 1; k < b.size(); ++k) prefixes_.insert(key(b.data(), k));
    }
  }

  Token next(const Bytes &in, size_t pos) const {
    const size_t left = in.size() - pos;
    for (size_t k = 1; k <= 4 && k <= left; ++k) {
      const auto it = whole_.find(key(&in[pos], k));
      if (it == whole_.end()) continue;
      if (it->second == 0xFFFE || it->second == 0xFFFF) {
        return {Token::kIllegal, k, 0};
      }
      return {Token::kChar, k, it->second};
    }
    size_t k = 0;
    while (k < 3 && k < left && prefixes_.count(key(&in[pos], k + 1))) ++k;
    if (k > 0 && k == left) return {Token::kIncomplete, k, 0};
    return {Token::kIllegal, k > 0 ? k : 1, 0};
  }

 private:
  static uint64_t key(const unsigned char *p, size_t n) {
    uint64_t k = 0;
    for (size_t i = 0; i < n; ++i) k = k << 8 | p[i];
    return k | static_cast<uint64_t>(n) << 40;
  }
  std::unordered_map<uint64_t, uint32_t> whole_;
  std::unordered_set<uint64_t> prefixes_;
};

// The hex notation of each byte, in wide characters.
inline Bytes notations(const Bytes &bytes, bool non_identical) {
  static const char *d = "0123456789ABCDEF";
  Bytes out;
  for (unsigned char c : bytes) {
    const std::string n =
        std::string(non_identical ? "NI--" : "IL--") + d[c >> 4] + d[c & 15];
    out = cat(out, wide(n));
  }
  return out;
}

#ifdef VOK_UTF32_MODULE
// The UTF-32 module of the same target, loaded on its own.
class Utf32Module {
 public:
  Utf32Module() : h_(dlopen(VOK_UTF32_MODULE, RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(h_, nullptr) << dlerror();
    open_ =
        reinterpret_cast<void *(*)(int, void *)>(dlsym(h_, "_icv_open_attr"));
    iconv_ = reinterpret_cast<IconvFn>(dlsym(h_, "_icv_iconv"));
    close_ = reinterpret_cast<void (*)(void *)>(dlsym(h_, "_icv_close"));
  }
  ~Utf32Module() { dlclose(h_); }
  Utf32Module(const Utf32Module &) = delete;
  Utf32Module &operator=(const Utf32Module &) = delete;

  // A descriptor past its first unit, so that U+FEFF is a character.
  icv_state *open(int behavior) const {
    auto *cd = static_cast<icv_state *>(open_(behavior, nullptr));
    cd->bom_checked = 1;
    return cd;
  }
  void close(icv_state *cd) const { close_(cd); }

  // What the UTF-32 module writes for the character u of the UTF-8 bytes
  // `bytes`, with its notations of the UTF-32 unit's bytes put back as
  // notations of the UTF-8 bytes; the call's result in *result.
  Bytes character(icv_state *cd, uint32_t u, const Bytes &bytes,
                  size_t *result = nullptr) const {
    Bytes in = le32({u});
    unsigned char out[200];
    char *ip = reinterpret_cast<char *>(in.data());
    size_t il = in.size();
    char *op = reinterpret_cast<char *>(out);
    size_t ol = sizeof out;
    const size_t r = iconv_(cd, &ip, &il, &op, &ol);
    if (result != nullptr) *result = r;
    Bytes o(out, out + (sizeof out - ol));
    if (o == notations(in, true)) o = notations(bytes, true);
    return o;
  }

 private:
  void *h_;
  void *(*open_)(int, void *);
  IconvFn iconv_;
  void (*close_)(void *);
};

// Whether the six bytes at pos are a notation that `behavior` restores.
inline bool restorable(const Bytes &in, size_t pos, int behavior) {
  const std::string s(in.begin() + static_cast<long>(pos),
                      in.begin() + static_cast<long>(pos + 6));
  const bool il = s.compare(0, 4, "IL--") == 0 &&
                  (behavior & CONV_ILLEGAL_RESTORE_HEX) != 0;
  const bool ni = s.compare(0, 4, "NI--") == 0 &&
                  (behavior & CONV_NON_IDENTICAL_RESTORE_HEX) != 0;
  auto digit = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  };
  return (il || ni) && digit(s[4]) && digit(s[5]);
}

// What a UTF-8 module must give for the whole of `in` under `behavior`
// (string mode off): the output, and where and how the stream fails.
inline StreamOutcome expected(const Tokenizer &tok, const Utf32Module &m,
                              const Bytes &in, int behavior) {
  StreamOutcome r;
  icv_state *cd = m.open(behavior);
  const Bytes question = le32({'?'});
  uint64_t replaced = 0;  // replacement characters the policies write
  size_t pos = 0;
  while (pos < in.size()) {
    const Token t = tok.next(in, pos);
    const Bytes bytes(in.begin() + static_cast<long>(pos),
                      in.begin() + static_cast<long>(pos + t.length));
    if (t.kind == Token::kIncomplete) {
      if ((behavior & CONV_REPLACE_INVALID) == 0) {
        r.error = EINVAL;
        r.error_offset = pos;
        break;
      }
      r.out = cat(r.out, question);
      ++replaced;
    } else if (t.kind == Token::kIllegal) {
      if ((behavior & CONV_ILLEGAL_POLICY_MASK) == 0) {
        r.error = EILSEQ;
        r.error_offset = pos;
        break;
      }
      if (behavior & CONV_ILLEGAL_DISCARD) {
      } else if (behavior & CONV_ILLEGAL_REPLACE_HEX) {
        r.out = cat(r.out, notations(bytes, false));
      } else {
        for (size_t i = 0; i < t.length; ++i) r.out = cat(r.out, question);
        replaced += t.length;
      }
    } else if ((t.code == 'I' || t.code == 'N') && in.size() - pos >= 6 &&
               restorable(in, pos, behavior)) {
      r.out.push_back(static_cast<unsigned char>(
          std::stoi(std::string(in.begin() + static_cast<long>(pos + 4),
                                in.begin() + static_cast<long>(pos + 6)),
                    nullptr, 16)));
      pos += 6;
      continue;
    } else {
      r.out = cat(r.out, m.character(cd, t.code, bytes));
    }
    pos += t.length;
  }
  r.irreversible = cd->irreversible_count + replaced;
  m.close(cd);
  return r;
}

#endif  // VOK_UTF32_MODULE

// Streams of valid characters, cut and broken sequences, stray bytes,
// encoded surrogates, overlongs and notations.
inline Bytes random_stream(std::mt19937 &rng) {
  static const uint32_t chars[] = {'A',    'I',    'N',     0,       0x7F,
                                   0xA5,   0x3042, 0x4E00,  0x5B57,  0xFF61,
                                   0xFF5E, 0x2116, 0x20AC,  0xFEFF,  0xE000,
                                   0x800,  0xFFFD, 0x1F600, 0x10000, 0x10FFFF};
  Bytes b;
  const int parts = static_cast<int>(rng() % 40);
  for (int i = 0; i < parts; ++i) {
    switch (rng() % 9) {
      case 0: {  // a valid prefix of a sequence
        const Bytes e = encode(chars[rng() % std::size(chars)]);
        b.insert(b.end(), e.begin(),
                 e.begin() + static_cast<long>(rng() % e.size()));
        break;
      }
      case 1:
        b.push_back(static_cast<unsigned char>(0x80 + rng() % 0x80));
        break;
      case 2: {  // surrogates, overlongs, above U+10FFFF, U+FFFE/U+FFFF
        static const Bytes bad[] = {{0xED, 0xA0, 0x80}, {0xED, 0xBF, 0xBF},
                                    {0xC1, 0xBF},       {0xE0, 0x9F, 0xBF},
                                    {0xF0, 0x8F, 0xBF}, {0xF4, 0x90, 0x80},
                                    {0xEF, 0xBF, 0xBE}, {0xEF, 0xBF, 0xBF}};
        const Bytes &x = bad[rng() % std::size(bad)];
        b.insert(b.end(), x.begin(), x.end());
        break;
      }
      case 3: {
        const char *n = rng() % 2 ? "IL--" : "NI--";
        b.insert(b.end(), n, n + 4);
        b.push_back(
            static_cast<unsigned char>("0123456789ABCDEFa"[rng() % 17]));
        b.push_back(
            static_cast<unsigned char>("0123456789ABCDEFa"[rng() % 17]));
        break;
      }
      case 4: {  // a long run of ASCII or of kana, the fast path's ground
        const bool ascii = rng() % 2;
        const int run = static_cast<int>(rng() % 100);
        for (int j = 0; j < run; ++j) {
          b = cat(b,
                  encode(ascii ? 0x20 + rng() % 0x5F : 0x3041 + rng() % 0x50));
        }
        break;
      }
      default: {
        const int run = static_cast<int>(rng() % 12);
        for (int j = 0; j < run; ++j) {
          b = cat(b, encode(chars[rng() % std::size(chars)]));
        }
      }
    }
  }
  return b;
}

}  // namespace vt::utf8

#endif  // VOK_TESTS_UTF8_MODEL_H
