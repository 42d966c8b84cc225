// Helpers for driving the module's exported routines the way a host does,
// with output buffers of exactly the given room.
#ifndef VOK_TEST_UTIL_H
#define VOK_TEST_UTIL_H

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "vok_iconv.h"

namespace vt {

using Bytes = std::vector<unsigned char>;

// The nine bits of the behaviour word that mean something.
constexpr int kBehaviorBits[] = {CONV_IGNORE_NULL,
                                 CONV_REPLACE_INVALID,
                                 CONV_ILLEGAL_DISCARD,
                                 CONV_ILLEGAL_REPLACE_HEX,
                                 CONV_ILLEGAL_RESTORE_HEX,
                                 CONV_NON_IDENTICAL_DISCARD,
                                 CONV_NON_IDENTICAL_REPLACE_HEX,
                                 CONV_NON_IDENTICAL_RESTORE_HEX,
                                 CONV_NON_IDENTICAL_TRANSLIT};

inline Bytes le32(std::initializer_list<uint32_t> units) {
  Bytes b;
  for (uint32_t u : units) {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<unsigned char>(u >> (8 * i)));
  }
  return b;
}

inline Bytes be32(std::initializer_list<uint32_t> units) {
  Bytes b;
  for (uint32_t u : units) {
    for (int i = 3; i >= 0; --i)
      b.push_back(static_cast<unsigned char>(u >> (8 * i)));
  }
  return b;
}

inline Bytes cat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The wide-character form of an ASCII text: one four-byte unit per char.
inline Bytes wide(const std::string &s) {
  Bytes b;
  for (unsigned char c : s) {
    b.insert(b.end(), {c, 0, 0, 0});
  }
  return b;
}

inline std::string hex(const Bytes &b) {
  static const char *d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i) s += ' ';
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}

// A descriptor opened through the exported entry point and closed on scope
// exit.
class Descriptor {
 public:
  explicit Descriptor(int behavior = 0)
      : cd_(static_cast<icv_state *>(_icv_open_attr(behavior, nullptr))) {}
  ~Descriptor() { _icv_close(cd_); }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  icv_state *get() const { return cd_; }
  icv_state *operator->() const { return cd_; }

 private:
  icv_state *cd_;
};

// What one _icv_iconv call did, as the host sees it.
struct Call {
  size_t result = 0;
  int err = 0;                 // errno after the call (0 when it was not set)
  size_t consumed = 0;         // bytes the input cursor moved
  size_t written = 0;          // bytes the output cursor moved
  Bytes out;                   // the bytes the cursors report as written
  bool cursors_agree = true;   // pointers and counts moved by the same amount
  bool tail_untouched = true;  // bytes past the reported output unchanged
};

// One _icv_iconv call on a heap buffer of exactly `room` bytes, pre-filled
// with `fill`; `iconv` is the linked module's, or one loaded with dlopen.
inline Call iconv_call(icv_state *cd, const Bytes &input, size_t room,
                       unsigned char fill = 0xEE,
                       size_t (*iconv)(void *, char **, size_t *, char **,
                                       size_t *) = _icv_iconv) {
  Bytes in_copy = input;  // exact size, so an overread is seen
  std::vector<unsigned char> outbuf(room, fill);
  char *in = in_copy.empty() ? reinterpret_cast<char *>(&fill)
                             : reinterpret_cast<char *>(in_copy.data());
  size_t inleft = in_copy.size();
  char *out = reinterpret_cast<char *>(outbuf.data());
  size_t outleft = room;
  char *const in0 = in;
  char *const out0 = out;
  errno = 0;
  Call c;
  c.result = iconv(cd, &in, &inleft, &out, &outleft);
  c.err = errno;
  c.consumed = static_cast<size_t>(in - in0);
  c.written = static_cast<size_t>(out - out0);
  c.cursors_agree =
      c.consumed + inleft == input.size() && c.written + outleft == room;
  c.out.assign(outbuf.begin(), outbuf.begin() + static_cast<long>(c.written));
  for (size_t i = c.written; i < room; ++i) {
    if (outbuf[i] != fill) c.tail_untouched = false;
  }
  return c;
}

constexpr size_t kFail = static_cast<size_t>(-1);

}  // namespace vt

#endif  // VOK_TEST_UTIL_H
