// _icv_iconvstr on arbitrary input, flags and output room.
//
// Checked: the lengths only fall and say exactly how far the conversion
// got; two runs over buffers pre-filled with different bytes agree and
// leave everything past the reported output untouched; the result, errno,
// progress and output equal those of a string-mode descriptor driven by one
// _icv_iconv call; a success stops only at a NUL unit, EINVAL leaves only an
// incomplete unit.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fuzz_common.h"

namespace {

struct Run {
  size_t res;
  int err;
  size_t inlen;
  size_t outlen;
  fz::Bytes outbuf;
};

Run run(const fz::Bytes &input, size_t room, int flags, unsigned char fill) {
  fz::Bytes in = input;
  // Never a null output array: tests/robust covers that case on its own.
  fz::Bytes out(room == 0 ? 1 : room, fill);
  size_t inlen = in.size();
  size_t outlen = room;
  errno = 0;
  const size_t res =
      _icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                    reinterpret_cast<char *>(out.data()), &outlen, flags);
  const int err = errno;
  FUZZ_CHECK(in == input);  // the input array is only read
  FUZZ_CHECK(inlen <= input.size() && outlen <= room);
  for (size_t i = room - outlen; i < room; ++i) FUZZ_CHECK(out[i] == fill);
  return {res, err, inlen, outlen, std::move(out)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fz::Input in(data, size);
  // Every flag bit other than the two lowest must be ignored.
  const uint32_t raw_flags = in.u16() | in.u16() << 16;
  const int flags = static_cast<int>(raw_flags);
  const uint8_t mode = in.byte();
  const size_t room = in.u16() % 1024;
  const fz::Bytes input =
      fz::stream_from(in.rest(), in.rest_size(), (mode & 3) % 3, mode & 4);

  const Run a = run(input, room, flags, 0x00);
  const Run b = run(input, room, flags, 0xFF);
  FUZZ_CHECK(a.res == b.res && a.err == b.err);
  FUZZ_CHECK(a.inlen == b.inlen && a.outlen == b.outlen);
  const size_t written = room - a.outlen;
  FUZZ_CHECK(std::equal(a.outbuf.begin(), a.outbuf.begin() + written,
                        b.outbuf.begin()));

  // The same through a string-mode descriptor and one _icv_iconv call.
  auto *cd = static_cast<icv_state *>(_icv_open_attr(
      flags & (ICV_STR_IGNORE_NULL | ICV_STR_REPLACE_INVALID), nullptr));
  FUZZ_CHECK(cd != reinterpret_cast<icv_state *>(-1));
  cd->string_mode = 1;
  fz::Bytes in2 = input;
  fz::Bytes out2(room == 0 ? 1 : room, 0x00);
  char *ip = reinterpret_cast<char *>(in2.data());
  size_t inleft = in2.size();
  char *op = reinterpret_cast<char *>(out2.data());
  size_t outleft = room;
  errno = 0;
  const size_t res =
      input.empty() ? 0 : _icv_iconv(cd, &ip, &inleft, &op, &outleft);
  const int err = errno;
  _icv_close(cd);
  FUZZ_CHECK(res == a.res);
  if (res == static_cast<size_t>(-1)) FUZZ_CHECK(err == a.err);
  FUZZ_CHECK(inleft == a.inlen && outleft == a.outlen);
  FUZZ_CHECK(
      std::equal(out2.begin(), out2.begin() + written, a.outbuf.begin()));

  const unsigned char *rest = input.data() + (input.size() - a.inlen);
  if (a.res != static_cast<size_t>(-1)) {
    if (a.inlen != 0) {
      FUZZ_CHECK((flags & ICV_STR_IGNORE_NULL) == 0 && a.inlen >= 4);
      FUZZ_CHECK(std::memcmp(rest, "\0\0\0\0", 4) == 0);
    }
  } else {
    FUZZ_CHECK(a.err == E2BIG || a.err == EILSEQ || a.err == EINVAL);
    if (a.err == EINVAL) {
      FUZZ_CHECK((flags & ICV_STR_REPLACE_INVALID) == 0);
      FUZZ_CHECK(a.inlen >= 1 && a.inlen <= 3);
    }
    if (a.err == EILSEQ) {
      FUZZ_CHECK((flags & ICV_STR_REPLACE_INVALID) == 0 && a.inlen >= 4);
    }
    if (a.err == E2BIG) FUZZ_CHECK(a.outlen < 16 && a.inlen > 0);
  }
  return 0;
}
