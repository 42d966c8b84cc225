// Shared pieces of the fuzz targets: a reader over the fuzz input, the
// property check that stops the run, the way raw fuzz bytes are turned
// into UTF-32 units that reach the interesting paths, and the checks of
// one host call of a module.
#ifndef VOK_FUZZ_COMMON_H
#define VOK_FUZZ_COMMON_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/path.h"
#include "host_loop.h"
#include "test_util.h"
#include "vok_iconv.h"

// A property failure is a crash, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                     \
  do {                                                                       \
    if (!(cond)) {                                                           \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, \
                   __LINE__);                                                \
      __builtin_trap();                                                      \
    }                                                                        \
  } while (0)

namespace fz {

using Bytes = std::vector<unsigned char>;

// Takes header values from the front of the fuzz input; past its end every
// value is 0.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : p_(data), left_(size) {}
  uint8_t byte() {
    if (left_ == 0) return 0;
    --left_;
    return *p_++;
  }
  uint32_t u16() { return byte() | static_cast<uint32_t>(byte()) << 8; }
  const uint8_t *rest() const { return p_; }
  size_t rest_size() const { return left_; }

 private:
  const uint8_t *p_;
  size_t left_;
};

// The nine behaviour bits, spread from a 16-bit header value.
inline int behavior_from(uint32_t v) {
  int b = 0;
  for (unsigned i = 0; i < std::size(vt::kBehaviorBits); ++i) {
    if (v & (1u << i)) b |= vt::kBehaviorBits[i];
  }
  return b;
}

// Raw bytes as they come (mode 0), or a denser form that reaches real
// characters more often: each two bytes one BMP unit (mode 1), each three
// bytes one unit up to 0x1FFFFF (mode 2). Modes 1 and 2 write the units in
// little-endian order, or big-endian after a big-endian mark when `be`.
inline Bytes stream_from(const uint8_t *p, size_t n, unsigned mode, bool be) {
  Bytes out;
  if (mode == 0) return Bytes(p, p + n);
  auto put = [&](uint32_t u) {
    for (int i = 0; i < 4; ++i) {
      const int shift = be ? 8 * (3 - i) : 8 * i;
      out.push_back(static_cast<unsigned char>(u >> shift));
    }
  };
  if (be) put(0xFEFF);
  const size_t step = mode == 1 ? 2 : 3;
  for (size_t i = 0; i + step <= n; i += step) {
    uint32_t u = p[i] | static_cast<uint32_t>(p[i + 1]) << 8;
    if (step == 3) u |= static_cast<uint32_t>(p[i + 2] & 0x1F) << 16;
    put(u);
  }
  // A leftover byte becomes an incomplete tail.
  for (size_t i = n - n % step; i < n && mode != 0; ++i) out.push_back(p[i]);
  return out;
}

// A small generator for the choices a target makes from a seed of the fuzz
// input (xorshift; never seeded with 0).
struct Rng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// The header the targets read from the front of the fuzz input: the
// behaviour bits, a mode byte whose bits each target gives its own meaning,
// and the seed of the choices it makes.
struct Header {
  int behavior;
  uint8_t mode;
  Rng rng;
};

inline Header read_header(Input &in) {
  Header h{};
  h.behavior = behavior_from(in.u16());
  h.mode = in.byte();
  h.rng = Rng{in.u16() * 2654435761u + 1};
  return h;
}

// A descriptor of the linked module, in string mode or not.
inline icv_state *open_descriptor(int behavior, bool string_mode) {
  auto *cd = static_cast<icv_state *>(_icv_open_attr(behavior, nullptr));
  FUZZ_CHECK(cd != reinterpret_cast<icv_state *>(-1));
  cd->string_mode = string_mode ? 1 : 0;
  return cd;
}

// The end-of-input call resets the stream and nothing else: the
// replacement character is the module's `replacement` again.
inline void check_reset(icv_state *cd, int behavior, uint32_t replacement) {
  const uint64_t count = cd->irreversible_count;
  char *null_in = nullptr;
  FUZZ_CHECK(_icv_iconv(cd, &null_in, nullptr, nullptr, nullptr) == 0);
  FUZZ_CHECK(cd->irreversible_count == count);
  FUZZ_CHECK(cd->behavior == static_cast<uint32_t>(behavior));
  FUZZ_CHECK(cd->replacement_char == replacement);
}

// What the checks of one call know of the module.
struct CallShape {
  size_t unit;     // input bytes of one unit: consumed only on whole units
                   // unless a cut tail was replaced at the end
  size_t max_cut;  // fewer bytes than this are left after EINVAL
  // The module's seam (common/path.h): every call is repeated on a copy of
  // the descriptor and the buffers through the character-by-character path
  // and every kernel path `available` offers, each of which must do
  // exactly what the call did. Null: no comparison.
  vok::Convert *convert;
  vok::PathAvailable *available;
};

// One _icv_iconv call as the host makes it, with the checks every call
// must pass: the cursors agree with the counts, output never exceeds the
// room and nothing past the reported output is touched (the room is filled
// with kFill first), the count never falls, a failure sets one of the three
// errors and EINVAL leaves only a cut tail, a success returns the running
// count and stops early only at a NUL in string mode.
inline constexpr unsigned char kFill = 0xA5;

inline size_t checked_call(const CallShape &shape, void *handle, char **inbuf,
                           size_t *inbytesleft, char **outbuf,
                           size_t *outbytesleft) {
  auto *cd = static_cast<icv_state *>(handle);
  if (inbuf == nullptr || *inbuf == nullptr) {
    return _icv_iconv(cd, inbuf, inbytesleft, outbuf, outbytesleft);
  }
  char *const in0 = *inbuf;
  const size_t inleft0 = *inbytesleft;
  char *const out0 = *outbuf;
  const size_t room = *outbytesleft;
  std::memset(out0, kFill, room);
  const icv_state before = *cd;

  const uint64_t count0 = cd->irreversible_count;
  errno = 0;
  const size_t res = _icv_iconv(cd, inbuf, inbytesleft, outbuf, outbytesleft);
  const int err = errno;

  const size_t consumed = static_cast<size_t>(*inbuf - in0);
  const size_t written = static_cast<size_t>(*outbuf - out0);
  FUZZ_CHECK(consumed <= inleft0 && consumed + *inbytesleft == inleft0);
  FUZZ_CHECK(written <= room && written + *outbytesleft == room);
  for (size_t i = written; i < room; ++i) {
    FUZZ_CHECK(static_cast<unsigned char>(out0[i]) == kFill);
  }
  FUZZ_CHECK(cd->irreversible_count >= count0);
  FUZZ_CHECK(consumed % shape.unit == 0 || *inbytesleft == 0);
  if (res == vt::kFail) {
    FUZZ_CHECK(err == E2BIG || err == EILSEQ || err == EINVAL);
    if (err == EINVAL) FUZZ_CHECK(*inbytesleft < shape.max_cut);
  } else {
    FUZZ_CHECK(res == cd->irreversible_count);
    // Only a NUL in string mode stops a successful call early.
    if (*inbytesleft != 0) {
      FUZZ_CHECK(cd->string_mode == 1 &&
                 (cd->behavior & CONV_IGNORE_NULL) == 0 &&
                 *inbytesleft >= shape.unit);
    }
  }

  auto same_on = [&](vok::Path path) {
    icv_state other_cd = before;
    Bytes other_in(in0, in0 + inleft0);
    Bytes other_out(room, kFill);
    char *ip = reinterpret_cast<char *>(other_in.data());
    size_t il = other_in.size();
    char *op = reinterpret_cast<char *>(other_out.data());
    size_t ol = room;
    errno = 0;
    const size_t r = shape.convert(&other_cd, &ip, &il, &op, &ol, path);
    const int e = errno;
    FUZZ_CHECK(r == res);
    if (res == vt::kFail) FUZZ_CHECK(e == err);
    FUZZ_CHECK(il == *inbytesleft && ol == *outbytesleft);
    FUZZ_CHECK(std::memcmp(other_out.data(), out0, room) == 0);
    FUZZ_CHECK(std::memcmp(&other_cd, cd, sizeof other_cd) == 0);
  };
  if (shape.convert != nullptr) {
    same_on(vok::Path::kCharacters);
    for (const vok::Path path : vok::kKernelPaths) {
      if (shape.available(path)) same_on(path);
    }
  }
  errno = err;
  return res;
}

// The stream through a host loop of `checked` calls twice: in one call with
// `whole_room` bytes of room (which must not run out), then in pieces of up
// to 40 bytes (whole units of `unit` bytes under CONV_REPLACE_INVALID, which
// replaces a character cut by a piece boundary at once) into a room of up
// to 120 bytes, or unsplit where `splittable` is false (a notation cut by a
// boundary is not restored). Both must give the same; a unit whose output
// did not fit may be counted again on the retry, so only with room for the
// whole output must the counts agree. Ends with the reset check.
struct PieceShape {
  size_t whole_room;
  size_t unit;
  bool splittable;
  uint32_t replacement;  // the module's replacement character
};

inline void check_pieces(const Bytes &stream, int behavior, bool string_mode,
                         Rng &rng, const PieceShape &shape,
                         vt::IconvFn checked) {
  icv_state *a = open_descriptor(behavior, string_mode);
  const vt::StreamOutcome expected =
      vt::drive_stream(a, stream, {}, shape.whole_room, checked);
  FUZZ_CHECK(expected.error != E2BIG);

  std::vector<size_t> pieces;
  if (shape.splittable) {
    for (size_t fed = 0; fed < stream.size();) {
      size_t n = 1 + rng.next() % 40;
      if (behavior & CONV_REPLACE_INVALID)
        n = (n + shape.unit - 1) / shape.unit * shape.unit;
      pieces.push_back(n);
      fed += n;
    }
  }
  const size_t room = 1 + rng.next() % 120;
  icv_state *b = open_descriptor(behavior, string_mode);
  const vt::StreamOutcome got =
      vt::drive_stream(b, stream, pieces, room, checked);
  FUZZ_CHECK(got == expected);
  FUZZ_CHECK(got.results_are_counts && expected.results_are_counts);
  if (room >= expected.out.size()) {
    FUZZ_CHECK(got.irreversible == expected.irreversible);
  } else {
    FUZZ_CHECK(got.irreversible >= expected.irreversible);
  }
  check_reset(b, behavior, shape.replacement);
  _icv_close(a);
  _icv_close(b);
}

}  // namespace fz

#endif  // VOK_FUZZ_COMMON_H
