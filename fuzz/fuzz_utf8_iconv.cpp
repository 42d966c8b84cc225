// A module that reads UTF-8 (built for each target: VOK_UTF8_TO_EUC selects
// the EUC one) driven by a host loop: behaviour word, string mode, input
// pieces and output rooms taken from the fuzz input, the stream the rest of
// it, raw.
//
// Every call runs from the same descriptor through the character-by-
// character path, through every kernel the CPU offers and through
// _icv_iconv, which must all do exactly the same: result, errno, cursors,
// the whole output buffer and the descriptor. Checked on every call: the
// cursors agree with the counts, nothing past the reported output is
// touched, EINVAL leaves at most three bytes (a valid prefix), a success
// returns the running count and stops early only at a NUL in string mode.
// Where splitting cannot change the outcome by definition, the stream must
// come out as one call over the whole of it gives it.
#include <cerrno>
#include <cstring>

#include "fuzz_common.h"
#include "internal.h"
#include "kernel_report.h"
#include "utf8_input_seam.h"

namespace {

constexpr unsigned char kFill = 0xA5;
constexpr size_t kFail = static_cast<size_t>(-1);

struct Call {
  size_t res;
  int err;
  size_t inleft, outleft;
  fz::Bytes out;  // the whole buffer, past the output included
  icv_state cd;
};

// One call from descriptor `start` on exact-size copies of the buffers;
// kBest goes through the exported entry point.
Call run(const icv_state &start, const fz::Bytes &input, size_t room,
         vok::Path path) {
  Call c{0, 0, input.size(), room, fz::Bytes(room, kFill), start};
  fz::Bytes in = input;
  char *ip = reinterpret_cast<char *>(in.data());
  char *op = reinterpret_cast<char *>(c.out.data());
  errno = 0;
  c.res = path == vok::Path::kBest
              ? _icv_iconv(&c.cd, &ip, &c.inleft, &op, &c.outleft)
              : vt::utf8_seam::convert(&c.cd, &ip, &c.inleft, &op, &c.outleft,
                                       path);
  c.err = c.res == kFail ? errno : 0;
  FUZZ_CHECK(ip ==
             reinterpret_cast<char *>(in.data()) + (input.size() - c.inleft));
  FUZZ_CHECK(op == reinterpret_cast<char *>(c.out.data()) + (room - c.outleft));
  return c;
}

bool same(const Call &a, const Call &b) {
  return a.res == b.res && a.err == b.err && a.inleft == b.inleft &&
         a.outleft == b.outleft && a.out == b.out &&
         std::memcmp(&a.cd, &b.cd, sizeof a.cd) == 0;
}

// The call on *cd by every path; *cd becomes the descriptor after it.
Call checked_call(icv_state *cd, const fz::Bytes &in, size_t room) {
  const Call slow = run(*cd, in, room, vok::Path::kCharacters);
  for (const vok::Path path : vok::kKernelPaths) {
    if (vt::utf8_seam::path_available(path)) {
      FUZZ_CHECK(same(run(*cd, in, room, path), slow));
    }
  }
  FUZZ_CHECK(same(run(*cd, in, room, vok::Path::kBest), slow));

  const size_t written = room - slow.outleft;
  for (size_t i = written; i < room; ++i) FUZZ_CHECK(slow.out[i] == kFill);
  FUZZ_CHECK(slow.cd.irreversible_count >= cd->irreversible_count);
  if (slow.res == kFail) {
    FUZZ_CHECK(slow.err == E2BIG || slow.err == EILSEQ || slow.err == EINVAL);
    if (slow.err == EINVAL) FUZZ_CHECK(slow.inleft > 0 && slow.inleft < 4);
  } else {
    FUZZ_CHECK(slow.res == slow.cd.irreversible_count);
    if (slow.inleft != 0) {
      FUZZ_CHECK(cd->string_mode == 1 &&
                 (cd->behavior & CONV_IGNORE_NULL) == 0);
      FUZZ_CHECK(in[in.size() - slow.inleft] == 0);
    }
  }
  *cd = slow.cd;
  return slow;
}

struct Outcome {
  fz::Bytes out;
  int err = 0;        // errno of the failure that ended the stream
  size_t offset = 0;  // input bytes consumed
  bool operator==(const Outcome &) const = default;
};

// The stream through a host loop: pieces of `piece(…)` bytes, rooms of
// `room(…)` bytes, a larger room when a call makes no progress.
template <class Piece, class Room>
Outcome stream(icv_state *cd, const fz::Bytes &input, Piece piece, Room room) {
  Outcome o;
  fz::Bytes pending;
  size_t fed = 0;
  for (;;) {
    const size_t n = std::min(piece(), input.size() - fed);
    pending.insert(pending.end(), input.begin() + static_cast<long>(fed),
                   input.begin() + static_cast<long>(fed + n));
    fed += n;
    const bool last = fed == input.size();
    size_t r = room();
    while (!pending.empty()) {
      const Call c = checked_call(cd, pending, r);
      const size_t used = pending.size() - c.inleft;
      o.out.insert(o.out.end(), c.out.begin(),
                   c.out.begin() + static_cast<long>(r - c.outleft));
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
      o.offset += used;
      if (c.res != kFail) {
        if (!pending.empty()) return o;  // the NUL of a string conversion
        break;
      }
      if (c.err == E2BIG) {
        // No character writes more than four notations, 96 bytes.
        if (used == 0 && r - c.outleft == 0) {
          FUZZ_CHECK(r < 96);
          r *= 2;
        } else {
          r = room();
        }
        continue;
      }
      if (c.err == EINVAL && !last) break;  // carry the tail
      o.err = c.err;
      return o;
    }
    if (last) return o;
  }
}

}  // namespace

// Every input runs through every kernel the CPU offers: they are the
// kernels this target ran.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  FUZZ_CHECK(vt::kernel_report::record_paths(vt::utf8_seam::kKernelSet,
                                             vt::utf8_seam::path_available));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fz::Input in(data, size);
  fz::Header h = fz::read_header(in);
  const int behavior = h.behavior;
  const bool string_mode = (h.mode & 1) != 0;
  auto next = [&h]() { return h.rng.next(); };
  const fz::Bytes input(in.rest(), in.rest() + in.rest_size());
  if (input.empty()) return 0;

  auto open = [&]() {
    auto *cd = static_cast<icv_state *>(_icv_open_attr(behavior, nullptr));
    FUZZ_CHECK(cd != reinterpret_cast<icv_state *>(-1));
    cd->string_mode = string_mode ? 1 : 0;
    return cd;
  };
  icv_state *a = open();
  const Outcome whole = stream(
      a, input, [&] { return input.size(); },
      [&] { return input.size() * 96 + 16; });
  icv_state *b = open();
  // A sequence cut by a piece is replaced at once under
  // CONV_REPLACE_INVALID, and a notation cut by one is not restored: such
  // streams come whole, in small rooms.
  const bool cut =
      (behavior & (CONV_REPLACE_INVALID | CONV_RESTORE_HEX_MASK)) == 0;
  const Outcome split = stream(
      b, input, [&] { return cut ? 1 + next() % 70 : input.size(); },
      [&] { return 1 + next() % 300; });
  FUZZ_CHECK(split == whole);

  // The end-of-input call resets the stream and nothing else.
  const uint64_t count = b->irreversible_count;
  char *null_in = nullptr;
  FUZZ_CHECK(_icv_iconv(b, &null_in, nullptr, nullptr, nullptr) == 0);
  FUZZ_CHECK(b->replacement_char == 0x3F && b->irreversible_count == count);
  _icv_close(a);
  _icv_close(b);
  return 0;
}
