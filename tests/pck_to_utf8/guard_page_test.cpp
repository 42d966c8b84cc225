// The wchar_t-PCK to UTF-8 module next to memory that faults on any
// access: input ending at a guard page (cut units included) and output
// rooms ending at one, for every kind of unit and the policies that write
// most, through _icv_iconv and _icv_iconvstr. Any access outside the
// buffers the caller gave crashes the test.
#include <gtest/gtest.h>

#include "../robust/guard.h"
#include "test_util.h"

namespace {

using vt::Bytes;

Bytes stream() {
  Bytes b;
  for (int i = 0; i < 300; ++i) {
    const uint32_t units[] = {0x41,   0x0260, 0xB1, 0x0500, 0x80,
                              0x39D2, 0x2CBD, 'I',  'L',    '-'};
    const Bytes u = vt::le32({units[(i * 7) % 10]});
    b.insert(b.end(), u.begin(), u.end());
  }
  const Bytes n = vt::wide("IL--4A");
  b.insert(b.end(), n.begin(), n.end());
  return b;
}

TEST(PckToUtf8GuardPages, InputAndOutputEndAtFaultingPages) {
  const Bytes all = stream();
  const int behaviors[] = {
      0, CONV_ILLEGAL_DISCARD | CONV_NON_IDENTICAL_DISCARD,
      CONV_ILLEGAL_REPLACE_HEX | CONV_NON_IDENTICAL_REPLACE_HEX |
          CONV_ILLEGAL_RESTORE_HEX,
      CONV_REPLACE_INVALID | CONV_NON_IDENTICAL_REPLACE_HEX};
  robust::GuardedPage in_page(4), out_page(4);
  for (int behavior : behaviors) {
    for (size_t cut = 0; cut <= 3; ++cut) {
      const Bytes in(all.begin(), all.end() - static_cast<long>(cut));
      unsigned char *src = in_page.place_at_end(in);
      for (size_t room = 0; room <= 40; ++room) {
        vt::Descriptor cd(behavior);
        char *ip = reinterpret_cast<char *>(src);
        size_t il = in.size();
        // Host loop: calls again while the output is emptied.
        for (int calls = 0; calls < 10000 && il > 0; ++calls) {
          char *op = reinterpret_cast<char *>(out_page.end() - room);
          size_t ol = room;
          const size_t r = _icv_iconv(cd.get(), &ip, &il, &op, &ol);
          if (r != vt::kFail || errno != E2BIG || room == 0) break;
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
  SUCCEED();
}

}  // namespace
