// The conversion loop's fast path for runs of ordinary characters must be
// indistinguishable from the character-by-character path: the same random
// call sequences run through both, in lockstep, and every observable of
// every call must agree.
#include <gtest/gtest.h>

#include <random>

#include "internal.h"
#include "test_util.h"

namespace {

using vt::Bytes;

struct Observed {
  size_t result;
  int err;
  size_t consumed;
  Bytes out;
  size_t outleft;
  uint32_t bom_checked, little_endian;
  uint64_t count;
  bool operator==(const Observed &) const = default;
};

Observed call(icv_state *cd, const Bytes &input, size_t room, bool fast,
              bool reset) {
  Bytes in = input;
  std::vector<unsigned char> out(room, 0xA5);
  char *ip = reinterpret_cast<char *>(in.data());
  size_t inleft = in.size();
  char *op = reinterpret_cast<char *>(out.data());
  size_t outleft = room;
  errno = 0;
  Observed o{};
  char *null_in = nullptr;
  o.result = reset ? vok::convert(cd, &null_in, &inleft, &op, &outleft, fast)
                   : vok::convert(cd, &ip, &inleft, &op, &outleft, fast);
  o.err = errno;
  o.consumed = in.size() - inleft;
  o.outleft = outleft;
  o.out.assign(out.begin(), out.end());  // the whole buffer, tail included
  o.bom_checked = cd->bom_checked;
  o.little_endian = cd->little_endian;
  o.count = cd->irreversible_count;
  return o;
}

// Code points of every kind the loop tells apart.
uint32_t random_unit(std::mt19937 &rng) {
  static const uint32_t kinds[][2] = {
      {0x20, 0x7E},          // ASCII
      {0x3041, 0x3093},      // hiragana
      {0x4E00, 0x9FA0},      // ideographs: mapped, JIS X 0212 or none
      {0xFF61, 0xFF9F},      // half-width katakana
      {0xE000, 0xE757},      // user-defined
      {0xFF00, 0xFFFF},      // full-width forms, U+FFFE/U+FFFF
      {0xD7F0, 0xE010},      // around the surrogates
      {0x2100, 0x2200},      // NEC and IBM specials, no-mapping symbols
      {0x10000, 0x10FFFF},   // astral
      {0x10FFF0, 0x110010},  // around the top
      {0, 0},                // NUL
      {'I', 'I'},
      {'N', 'N'},
      {0xFEFF, 0xFEFF},
      {0xFFFE0000, 0xFFFE0000},
      {0, 0xFFFFFFFF},
  };
  const auto &k = kinds[rng() % std::size(kinds)];
  return k[0] + static_cast<uint32_t>(rng() % (uint64_t{k[1]} - k[0] + 1));
}

Bytes random_stream(std::mt19937 &rng, bool big_endian) {
  Bytes b;
  auto put = [&](uint32_t u) {
    for (int i = 0; i < 4; ++i) {
      const int shift = big_endian ? 8 * (3 - i) : 8 * i;
      b.push_back(static_cast<unsigned char>(u >> shift));
    }
  };
  if (big_endian || rng() % 3 == 0) put(0xFEFF);
  const int units = static_cast<int>(rng() % 120);
  for (int i = 0; i < units; ++i) {
    if (rng() % 12 == 0) {
      // A notation, well-formed or not.
      const char *n = rng() % 2 ? "IL--" : "NI--";
      for (int j = 0; j < 4; ++j) put(static_cast<unsigned char>(n[j]));
      put(static_cast<uint32_t>("0123456789ABCDEFa"[rng() % 17]));
      put(static_cast<uint32_t>("0123456789ABCDEFa"[rng() % 17]));
    } else if (rng() % 3 == 0) {
      // A run of ordinary text, the fast path's home ground.
      const int run = static_cast<int>(rng() % 40);
      for (int j = 0; j < run; ++j) put(0x3041 + rng() % 0x50);
    } else {
      put(random_unit(rng));
    }
  }
  for (uint32_t i = rng() % 4; i > 0 && rng() % 4 == 0; --i) {
    b.push_back(static_cast<unsigned char>(rng()));
  }
  return b;
}

TEST(FastPath, SameObservablesAsTheCharacterByCharacterPath) {
  std::mt19937 rng(20261220);
  size_t calls = 0;
  for (int stream = 0; stream < 3000; ++stream) {
    int behavior = 0;
    for (int bit : vt::kBehaviorBits) {
      if (rng() % 4 == 0) behavior |= bit;
    }
    const bool big_endian = rng() % 5 == 0;
    const Bytes input = random_stream(rng, big_endian);
    vt::Descriptor fast(behavior), slow(behavior);
    const uint32_t string_mode = rng() % 3 == 0 ? 1 : 0;
    fast->string_mode = slow->string_mode = string_mode;

    size_t pos = 0;
    Bytes pending;
    int guard = 0;
    while ((pos < input.size() || !pending.empty()) && guard++ < 4000) {
      const size_t take = std::min<size_t>(rng() % 64, input.size() - pos);
      pending.insert(pending.end(), input.begin() + static_cast<long>(pos),
                     input.begin() + static_cast<long>(pos + take));
      pos += take;
      const size_t room = rng() % 2 ? rng() % 40 : rng() % 600;
      const bool reset = rng() % 50 == 0;
      const Observed a = call(fast.get(), pending, room, true, reset);
      const Observed b = call(slow.get(), pending, room, false, reset);
      ++calls;
      ASSERT_TRUE(a == b) << "stream " << stream << " behavior 0x" << std::hex
                          << behavior << " call " << std::dec << calls
                          << ": result " << a.result << " vs " << b.result
                          << ", consumed " << a.consumed << " vs " << b.consumed
                          << ", errno " << a.err << " vs " << b.err;
      pending.erase(pending.begin(),
                    pending.begin() + static_cast<long>(a.consumed));
      // A string conversion stops at NUL; a failure other than E2BIG or
      // EINVAL ends the stream.
      if (a.result != vt::kFail && a.consumed == 0 && !pending.empty() &&
          pos >= input.size()) {
        break;
      }
      if (a.result == vt::kFail && a.err != E2BIG && a.err != EINVAL) break;
      if (a.result == vt::kFail && a.err == EINVAL && pos >= input.size()) {
        break;
      }
    }
  }
  EXPECT_GT(calls, 10000u);
}

}  // namespace
