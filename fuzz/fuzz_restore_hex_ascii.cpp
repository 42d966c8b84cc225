// __restore_hex_ascii at every position of arbitrary byte input, the way a
// byte-stream reader calls it just past each byte, with the input count
// saying how much follows. The input lies at the very end of an exact-size
// buffer, so a read past the count is caught.
//
// Checked against the notation rule: a marker is restored only under its
// own restore bit, both digits must be upper-case hexadecimal, the result
// is the byte they name; 0 and -1 change nothing, -1 only for no room.
#include <cerrno>
#include <cstring>

#include "fuzz_common.h"

namespace {

int digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte the six bytes at p name, or -1.
int expected_byte(const unsigned char *p, size_t avail, int behavior) {
  if (avail < 6) return -1;
  const bool il = std::memcmp(p, "IL--", 4) == 0 &&
                  (behavior & CONV_ILLEGAL_RESTORE_HEX) != 0;
  const bool ni = std::memcmp(p, "NI--", 4) == 0 &&
                  (behavior & CONV_NON_IDENTICAL_RESTORE_HEX) != 0;
  if (!il && !ni) return -1;
  const int hi = digit(p[4]);
  const int lo = digit(p[5]);
  if (hi < 0 || lo < 0) return -1;
  return hi * 16 + lo;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fz::Input hdr(data, size);
  const int behavior = fz::behavior_from(hdr.u16());
  const uint8_t room_seed = hdr.byte();
  const fz::Bytes buf(hdr.rest(), hdr.rest() + hdr.rest_size());
  if (buf.empty()) return 0;

  auto *cd = static_cast<icv_state *>(_icv_open_attr(behavior, nullptr));
  FUZZ_CHECK(cd != reinterpret_cast<icv_state *>(-1));
  fz::Bytes input = buf;
  for (size_t i = 0; i < input.size(); ++i) {
    const size_t room = (room_seed >> (i % 8)) & 1;  // 0 or 1 byte of room
    unsigned char outbyte = 0xC3;
    unsigned char *in = input.data() + i + 1;
    size_t inleft = input.size() - i - 1;
    unsigned char *out = &outbyte;
    size_t outleft = room;
    errno = 0;
    const ssize_t r = __restore_hex_ascii(&in, &inleft, &out, &outleft, cd);
    const int want =
        expected_byte(input.data() + i, input.size() - i, behavior);
    if (want < 0) {
      FUZZ_CHECK(r == 0);
    } else if (room == 0) {
      FUZZ_CHECK(r == -1 && errno == E2BIG);
    } else {
      FUZZ_CHECK(r == 1 && outbyte == want);
    }
    if (r == 1) {
      FUZZ_CHECK(in == input.data() + i + 6 && inleft == input.size() - i - 6);
      FUZZ_CHECK(out == &outbyte + 1 && outleft == 0);
    } else {
      FUZZ_CHECK(in == input.data() + i + 1 && inleft == input.size() - i - 1);
      FUZZ_CHECK(out == &outbyte && outleft == room && outbyte == 0xC3);
    }
  }
  FUZZ_CHECK(input == buf);
  _icv_close(cd);
  return 0;
}
