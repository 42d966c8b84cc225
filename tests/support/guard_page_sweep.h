// A wide-character module next to memory that faults on any access: the
// stream with 0 to 3 bytes cut off the end, placed to end at a guard page,
// and output rooms ending at one (every room up to 40 bytes, and rooms
// around the fast path's block of 48), for the policies that
// write most, through the linked module's _icv_iconv (in a host loop) and
// _icv_iconvstr. Any access outside the buffers the caller gave crashes the
// test.
#ifndef VOK_TEST_GUARD_PAGE_SWEEP_H
#define VOK_TEST_GUARD_PAGE_SWEEP_H

#include <cerrno>
#include <cstdint>
#include <vector>

#include "../robust/guard.h"
#include "test_util.h"

namespace vt {

// `iconv` is the conversion the host loop calls (the module's _icv_iconv,
// or its seam on one kernel path).
template <class Iconv>
void sweep_guard_pages_with(const Bytes &all, Iconv iconv) {
  const int behaviors[] = {
      0, CONV_ILLEGAL_DISCARD | CONV_NON_IDENTICAL_DISCARD,
      CONV_ILLEGAL_REPLACE_HEX | CONV_NON_IDENTICAL_REPLACE_HEX |
          CONV_ILLEGAL_RESTORE_HEX,
      CONV_REPLACE_INVALID | CONV_NON_IDENTICAL_REPLACE_HEX};
  std::vector<size_t> rooms;
  for (size_t room = 0; room <= 40; ++room) rooms.push_back(room);
  for (size_t room : {47u, 48u, 49u, 51u, 52u, 64u, 100u})
    rooms.push_back(room);
  robust::GuardedPage in_page(4), out_page(4);
  for (int behavior : behaviors) {
    for (size_t cut = 0; cut <= 3; ++cut) {
      const Bytes in(all.begin(), all.end() - static_cast<long>(cut));
      unsigned char *src = in_page.place_at_end(in);
      for (size_t room : rooms) {
        Descriptor cd(behavior);
        char *ip = reinterpret_cast<char *>(src);
        size_t il = in.size();
        // Host loop: calls again while the output is emptied.
        for (int calls = 0; calls < 10000 && il > 0; ++calls) {
          char *op = reinterpret_cast<char *>(out_page.end() - room);
          size_t ol = room;
          const size_t r = iconv(cd.get(), &ip, &il, &op, &ol);
          if (r != kFail || errno != E2BIG || room == 0) break;
        }
      }
      // The one-shot call, output ending at the guard page.
      for (size_t room : {0u, 1u, 5u, 1000u, 4096u}) {
        size_t inlen = in.size();
        size_t outlen = room;
        _icv_iconvstr(reinterpret_cast<char *>(src), &inlen,
                      reinterpret_cast<char *>(out_page.end() - room), &outlen,
                      behavior & 3);
      }
    }
  }
}

inline void sweep_guard_pages(const Bytes &all) {
  sweep_guard_pages_with(all, _icv_iconv);
}

// The stream a wide-character to UTF-8 module sweeps: 300 units cycling
// through `units` (every kind the module tells apart), then runs of the
// mapped units long enough for the fast path's blocks around a notation, so
// that a block or a tail meets the end.
inline Bytes sweep_stream(const uint32_t (&units)[10],
                          const uint32_t (&mapped)[5]) {
  Bytes b;
  for (int i = 0; i < 300; ++i) {
    const Bytes u = le32({units[(i * 7) % 10]});
    b.insert(b.end(), u.begin(), u.end());
  }
  auto run = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const Bytes u = le32({mapped[i % 5]});
      b.insert(b.end(), u.begin(), u.end());
    }
  };
  run(100);
  const Bytes n = wide("IL--4A");
  b.insert(b.end(), n.begin(), n.end());
  run(37);
  return b;
}

}  // namespace vt

#endif  // VOK_TEST_GUARD_PAGE_SWEEP_H
