// The fast path of the wchar_t-PCK to UTF-8 loop against the unit-by-unit
// path through __read_pckwchar: random streams of every kind of unit,
// every behaviour bit, string mode, random rooms and input cuts. Every
// observable must agree: result, errno after a failure, the four cursors,
// the whole output buffer and the count.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <vector>

#include "pck_to_utf8/conversion.h"
#include "test_util.h"

namespace {

using vt::Bytes;

// Units of every kind: mapped (ASCII, kana, two-byte of all three UTF-8
// lengths, picks, aliases), without mapping, illegal, notation letters,
// NUL.
const uint32_t kUnits[] = {0x41,   0x7E,   0xB1,   0x0260,     0x0700, 0x2CBD,
                           0x39D2, 0x0121, 0x2FBD, 0x0500,     0x0580, 0x80,
                           0xE0,   0x013F, 0x3C7A, 0xFFFFFFFF, 'I',    'L',
                           'N',    '-',    '4',    'A',        0x00,   0x3C79};

// Mapped units of one, two and three UTF-8 bytes.
const uint32_t kMapped[] = {0x41,   0x7E, 0x0260, 0x0700, 0x39D2,
                            0x0121, 0xB1, 0x2FBD, 0x0390, 0x2CBD};

struct Outcome {
  size_t result;
  int err;
  size_t inleft, outleft, consumed, written;
  Bytes out;
  uint64_t count;
};

Outcome run(const Bytes &input, size_t cut, size_t room, int behavior,
            bool string_mode, bool fast) {
  vt::Descriptor cd(behavior);
  cd->string_mode = string_mode ? 1 : 0;
  Bytes in(input.begin(), input.begin() + static_cast<long>(cut));
  Bytes out(room + 8, 0xEE);
  char *ip = reinterpret_cast<char *>(in.data());
  size_t il = in.size();
  char *op = reinterpret_cast<char *>(out.data());
  size_t ol = room;
  errno = 0;
  Outcome o{};
  o.result = vok::pck_to_utf8(cd.get(), &ip, &il, &op, &ol, fast);
  o.err = o.result == vt::kFail ? errno : 0;
  o.inleft = il;
  o.outleft = ol;
  o.consumed = static_cast<size_t>(ip - reinterpret_cast<char *>(in.data()));
  o.written = static_cast<size_t>(op - reinterpret_cast<char *>(out.data()));
  o.out = out;
  o.count = cd->irreversible_count;
  return o;
}

TEST(PckToUtf8FastPath, AgreesWithTheReaderPath) {
  std::mt19937 rng(20261221);
  for (int iter = 0; iter < 4000; ++iter) {
    Bytes input;
    const size_t n = rng() % 80;
    // Half the streams are long runs of mapped units with the odd special
    // one, so that runs end at every place.
    const bool runs = iter % 2 == 0;
    for (size_t i = 0; i < n; ++i) {
      uint32_t u = kUnits[rng() % (sizeof kUnits / sizeof kUnits[0])];
      if (runs) {
        u = rng() % 20 == 0
                ? u
                : kMapped[rng() % (sizeof kMapped / sizeof kMapped[0])];
      } else if (rng() % 4 == 0) {
        u = rng() % 0x3C80;  // any value near the range
      }
      const Bytes b = vt::le32({u});
      input.insert(input.end(), b.begin(), b.end());
    }
    if (rng() % 3 == 0) {
      // A notation spelt out, restorable or not.
      const Bytes b = vt::wide(rng() % 2 ? "IL--4A" : "NI--G0");
      input.insert(input.end(), b.begin(), b.end());
    }
    const size_t cut = input.size() - (input.empty() ? 0 : rng() % 4);
    const size_t room = rng() % 3 == 0 ? rng() % 16 : rng() % 300;
    int behavior = 0;
    for (int bit : vt::kBehaviorBits) {
      if (rng() % 4 == 0) behavior |= bit;
    }
    const bool string_mode = rng() % 4 == 0;
    const Outcome a = run(input, cut, room, behavior, string_mode, true);
    const Outcome b = run(input, cut, room, behavior, string_mode, false);
    SCOPED_TRACE(::testing::Message() << "iteration " << iter << " behavior "
                                      << behavior << " room " << room);
    ASSERT_EQ(a.result, b.result);
    ASSERT_EQ(a.err, b.err);
    ASSERT_EQ(a.inleft, b.inleft);
    ASSERT_EQ(a.outleft, b.outleft);
    ASSERT_EQ(a.consumed, b.consumed);
    ASSERT_EQ(a.written, b.written);
    ASSERT_EQ(a.out, b.out);
    ASSERT_EQ(a.count, b.count);
  }
}

}  // namespace
