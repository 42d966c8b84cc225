// Many descriptors converting in parallel threads produce exactly what each
// produces alone: the module keeps nothing between descriptors. Run under
// the thread sanitizer by the tsan stage.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "host_loop.h"
#include "test_util.h"

namespace {

using vt::Bytes;
using vt::cat;
using vt::le32;

// One thread's work: the descriptor's behaviour bits, the input bytes, and the piece sizes and
// output room handed to the stream driver. Threads share the jobs and only read them.
struct Job {
  int behavior;
  Bytes in;
  std::vector<size_t> pieces;
  size_t room;
};

// Widens six characters to little-endian units, 24 bytes in all; `six` must hold at least six.
Bytes notation(const char *six) {
  Bytes b;
  for (int i = 0; i < 6; ++i) {
    b = cat(b, le32({static_cast<unsigned char>(six[i])}));
  }
  return b;
}

std::vector<Job> jobs() {
  Bytes run;  // long enough for the block-wise fast path
  // 37 and 0x5000 share no factor, so the 3000 values are distinct, from 0x4E00 to at most 0x9DFF.
  for (uint32_t i = 0; i < 3000; ++i) {
    run = cat(run, le32({0x4E00 + (i * 37) % 0x5000}));
  }
  const Bytes mixed =
      cat(le32({0x41, 0x3042, 0x1F600, 0xFF5E, 0xD800, 0x20AC, 0x2116}),
          cat(notation("IL--4A"), le32({0xFFFE, 0x110000, 0xE000, 0xFF61})));
  const Bytes big_endian = {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x30, 0x42,
                            0x00, 0x01, 0xF6, 0x00, 0x00, 0x00, 0xD8, 0x00};
  const int behaviors[] = {
      0,
      CONV_REPLACE_INVALID,
      CONV_ILLEGAL_DISCARD | CONV_NON_IDENTICAL_DISCARD,
      CONV_ILLEGAL_REPLACE_HEX | CONV_NON_IDENTICAL_REPLACE_HEX,
      CONV_ILLEGAL_RESTORE_HEX | CONV_ILLEGAL_DISCARD,
      CONV_NON_IDENTICAL_RESTORE_HEX | CONV_REPLACE_INVALID,
      CONV_NON_IDENTICAL_TRANSLIT | CONV_ILLEGAL_REPLACE_HEX,
      CONV_REPLACE_INVALID | CONV_NON_IDENTICAL_REPLACE_HEX,
  };
  std::vector<Job> j;
  // Jobs i and i + 8 share a behaviour but differ in input shape, since 8 is no multiple of 3.
  for (size_t i = 0; i < 16; ++i) {
    const int behavior = behaviors[i % 8];
    Bytes in = i % 3 == 0   ? cat(run, mixed)
               : i % 3 == 1 ? cat(mixed, run)
                            : cat(big_endian, cat(run, {0x41, 0x00}));
    // Job 2 gets pieces of 12, 12 and 15 bytes and a room of 34; sizes that are no multiple of 4
    // cut units apart.
    j.push_back({behavior, in, {4 * (i + 1), 12, 7 * i + 1}, 8 + 13 * i});
  }
  return j;
}

TEST(Concurrency, ParallelDescriptorsMatchSerialRuns) {
  const std::vector<Job> js = jobs();
  std::vector<vt::StreamOutcome> alone;
  std::vector<Bytes> alone_str;
  for (const Job &j : js) {
    vt::Descriptor d(j.behavior);
    alone.push_back(vt::drive_stream(d.get(), j.in, j.pieces, j.room));
    Bytes in = j.in;
    Bytes out(in.size() * 2 + 16);
    size_t inlen = in.size();
    size_t outlen = out.size();
    _icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                  reinterpret_cast<char *>(out.data()), &outlen,
                  j.behavior & 3);
    out.resize(out.size() - outlen);
    alone_str.push_back(out);
  }

  constexpr int kRounds = 20;
  std::vector<int> mismatches(js.size(), 0);
  // The count must equal the number of threads, or all would wait forever; it makes the
  // conversions start together.
  std::latch start(static_cast<std::ptrdiff_t>(js.size()));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < js.size(); ++t) {
    // `t` is captured by value because the loop goes on changing it. Each thread writes only its
    // own element of `mismatches`, so no lock is needed.
    threads.emplace_back([&, t] {
      const Job &j = js[t];
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        vt::Descriptor d(j.behavior);
        const vt::StreamOutcome got =
            vt::drive_stream(d.get(), j.in, j.pieces, j.room);
        if (!(got == alone[t]) || got.irreversible != alone[t].irreversible) {
          ++mismatches[t];
        }
        Bytes in = j.in;
        Bytes out(in.size() * 2 + 16);
        size_t inlen = in.size();
        size_t outlen = out.size();
        _icv_iconvstr(reinterpret_cast<char *>(in.data()), &inlen,
                      reinterpret_cast<char *>(out.data()), &outlen,
                      j.behavior & 3);
        out.resize(out.size() - outlen);
        if (out != alone_str[t]) ++mismatches[t];
      }
    });
  }
  // Joining first makes the counts final before they are read.
  for (std::thread &th : threads) th.join();
  for (size_t t = 0; t < js.size(); ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    // Two empty outputs would also match, so the serial run must have produced something.
    EXPECT_FALSE(alone[t].out.empty()) << "thread " << t;
  }
}

}  // namespace
