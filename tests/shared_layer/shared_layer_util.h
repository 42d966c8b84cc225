// Helpers for the shared-layer tests: exact-size heap buffers, so that a
// write or read past the given count lands outside the allocation where
// AddressSanitizer sees it, and a descriptor as a freshly opened one looks.
#ifndef SHARED_LAYER_UTIL_H
#define SHARED_LAYER_UTIL_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vok_iconv.h"

namespace shared_test {

using Bytes = std::vector<unsigned char>;

constexpr unsigned char kFill = 0xAA;

// An output buffer of exactly `size` bytes, filled with kFill, with the
// cursor pair the routines take by address.
struct OutBuf {
  explicit OutBuf(size_t size)
      : size(size), mem(new unsigned char[size]), ptr(mem.get()), left(size) {
    std::memset(mem.get(), kFill, size);
  }
  Bytes written() const { return Bytes(mem.get(), ptr); }
  bool untouched() const {
    for (size_t i = 0; i < size; ++i) {
      if (mem[i] != kFill) return false;
    }
    return ptr == mem.get() && left == size;
  }
  size_t size;
  std::unique_ptr<unsigned char[]> mem;
  unsigned char *ptr;
  size_t left;
};

// An input buffer holding exactly the given bytes.
struct InBuf {
  explicit InBuf(const Bytes &bytes)
      : size(bytes.size()),
        mem(new unsigned char[bytes.size()]),
        ptr(mem.get()),
        left(bytes.size()) {
    if (!bytes.empty()) std::memcpy(mem.get(), bytes.data(), bytes.size());
  }
  unsigned char *begin() const { return mem.get(); }
  unsigned char *end() const { return mem.get() + size; }
  size_t size;
  std::unique_ptr<unsigned char[]> mem;
  unsigned char *ptr;
  size_t left;
};

inline Bytes ascii(const std::string &s) { return Bytes(s.begin(), s.end()); }

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (const Bytes &p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// Appends a value as four bytes, least significant first.
inline void append_wide(Bytes &r, uint32_t u) {
  for (int i = 0; i < 4; ++i)
    r.push_back(static_cast<unsigned char>(u >> (8 * i)));
}

// Each value as four bytes, least significant first.
inline Bytes wide(std::initializer_list<uint32_t> units) {
  Bytes r;
  for (uint32_t u : units) {
    for (int i = 0; i < 4; ++i)
      r.push_back(static_cast<unsigned char>(u >> (8 * i)));
  }
  return r;
}

// The characters of a string as wide characters.
inline Bytes wide_text(const std::string &s) {
  Bytes r;
  for (unsigned char c : s) r = concat({r, wide({c})});
  return r;
}

inline icv_state descriptor(uint32_t behavior, uint32_t replacement = '?') {
  icv_state cd{};
  cd.behavior = behavior;
  cd.replacement_char = replacement;
  return cd;
}

}  // namespace shared_test

#endif  // SHARED_LAYER_UTIL_H
