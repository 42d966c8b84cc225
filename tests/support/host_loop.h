// A host's conversion loop over a stream: input arrives in pieces of given
// sizes, output is drained from a buffer of a given room on every E2BIG, an
// incomplete unit is carried over in front of the next piece, and the
// end-of-input call is made at the end.
#ifndef VOK_HOST_LOOP_H
#define VOK_HOST_LOOP_H

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "test_util.h"

namespace vt {

using IconvFn = size_t (*)(void *, char **, size_t *, char **, size_t *);

struct StreamOutcome {
  Bytes out;
  int error = 0;                   // errno of the failure that ended the stream
  size_t error_offset = 0;         // input bytes consumed before it
  uint64_t irreversible = 0;       // the descriptor's count at the end
  bool results_are_counts = true;  // each success returned the running count
  // The output and where and how the stream failed. The count is left out:
  // a character whose output did not fit may be counted again on the retry,
  // so it depends on the room the host offers.
  bool operator==(const StreamOutcome &o) const {
    return out == o.out && error == o.error && error_offset == o.error_offset;
  }
};

// `pieces` gives the sizes in which the input arrives (the last piece takes
// the rest); `room` is the output buffer size, at least 1. A call that
// fails with E2BIG without progress gets a larger buffer, as a host that
// sees no progress would offer.
inline StreamOutcome drive_stream(icv_state *cd, const Bytes &input,
                                  const std::vector<size_t> &pieces,
                                  size_t room, IconvFn fn = _icv_iconv) {
  StreamOutcome r;
  Bytes pending;
  size_t fed = 0;
  size_t consumed_total = 0;
  size_t piece = 0;
  while (true) {
    if (fed < input.size()) {
      size_t n = piece < pieces.size() ? pieces[piece] : input.size() - fed;
      ++piece;
      n = std::min(std::max<size_t>(n, 1), input.size() - fed);
      pending.insert(pending.end(), input.begin() + static_cast<long>(fed),
                     input.begin() + static_cast<long>(fed + n));
      fed += n;
    }
    const bool last = fed >= input.size();
    size_t cur_room = room;
    while (true) {
      Bytes in = pending;  // exact size
      std::vector<unsigned char> outbuf(cur_room);
      char *ip = reinterpret_cast<char *>(in.data());
      size_t inleft = in.size();
      char *op = reinterpret_cast<char *>(outbuf.data());
      size_t outleft = cur_room;
      if (in.empty()) break;
      errno = 0;
      const size_t res = fn(cd, &ip, &inleft, &op, &outleft);
      const int err = errno;
      const size_t used = in.size() - inleft;
      const size_t wrote = cur_room - outleft;
      r.out.insert(r.out.end(), outbuf.begin(),
                   outbuf.begin() + static_cast<long>(wrote));
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
      consumed_total += used;
      if (res != kFail) {
        r.results_are_counts &= res == cd->irreversible_count;
        break;
      }
      if (err == E2BIG) {
        cur_room = (used == 0 && wrote == 0) ? cur_room * 2 : room;
        continue;
      }
      if (err == EINVAL && !last) break;  // carry the tail to the next piece
      r.error = err;
      r.error_offset = consumed_total;
      r.irreversible = cd->irreversible_count;
      return r;
    }
    if (last) break;
  }
  r.irreversible = cd->irreversible_count;
  char *null_in = nullptr;
  size_t zero = 0;
  fn(cd, &null_in, &zero, nullptr, nullptr);
  return r;
}

}  // namespace vt

#endif  // VOK_HOST_LOOP_H
