// The check that a UTF-32 conversion loop's fast path for runs of ordinary
// characters is indistinguishable from its character-by-character path,
// whichever kernel it takes: the same call sequences run through the
// character-by-character path and through every kernel the build and CPU
// have, in lockstep, and every observable of every call must agree. The
// kernels also run with their buffers against inaccessible pages. Each
// forward module runs these checks on its own conversion seam, naming its
// kernel set, and each check reports the kernels it ran (kernel_report.h).
#ifndef VOK_FAST_PATH_CHECK_H
#define VOK_FAST_PATH_CHECK_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../robust/guard.h"
#include "common/path.h"
#include "internal.h"
#include "kernel_report.h"
#include "test_util.h"

namespace vt::fast_path {

// A module's conversion with the path as an argument, and which paths the
// module can take on this build and CPU.
using Convert = size_t (*)(icv_state *, char **, size_t *, char **, size_t *,
                           vok::Path);
using Available = bool (*)(vok::Path);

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

// Every kernel this build can run on this CPU (the scalar-only build has
// the portable one alone), reported as the kernels of `kernel_set` that ran.
inline std::vector<vok::Path> kernels(Available available,
                                      const char *kernel_set) {
  EXPECT_TRUE(kernel_report::record_paths(kernel_set, available))
      << kernel_set << " is not registered in kernel_report.h";
  std::vector<vok::Path> k;
  for (vok::Path p : vok::kKernelPaths) {
    if (available(p)) k.push_back(p);
  }
  if (available(vok::Path::kBest)) k.push_back(vok::Path::kBest);
  return k;
}

inline Observed call(Convert convert, icv_state *cd, const Bytes &input,
                     size_t room, vok::Path path, bool reset) {
  Bytes in = input;
  std::vector<unsigned char> out(room, 0xA5);
  char *ip = reinterpret_cast<char *>(in.data());
  size_t inleft = in.size();
  char *op = reinterpret_cast<char *>(out.data());
  size_t outleft = room;
  errno = 0;
  Observed o{};
  char *null_in = nullptr;
  o.result = reset ? convert(cd, &null_in, &inleft, &op, &outleft, path)
                   : convert(cd, &ip, &inleft, &op, &outleft, path);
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
inline uint32_t random_unit(std::mt19937 &rng) {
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

inline Bytes random_stream(std::mt19937 &rng, bool big_endian) {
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
      // A run of ordinary text, the fast path's home ground: kana, ASCII
      // (long enough for whole ASCII chunks), or a mix with characters
      // without code (in PCK or in both forms).
      const int run = static_cast<int>(rng() % 90);
      const unsigned kind = rng() % 3;
      for (int j = 0; j < run; ++j) {
        if (kind == 0) {
          put(0x3041 + rng() % 0x50);
        } else if (kind == 1) {
          put(0x20 + rng() % 0x5F);
        } else {
          static const uint32_t mix[] = {0x41,   0x3042, 0x4E00, 0xFF5E,
                                         0x20AC, 0xFF61, 0x7E,   0x5B57};
          put(mix[rng() % std::size(mix)]);
        }
      }
    } else {
      put(random_unit(rng));
    }
  }
  for (uint32_t i = rng() % 4; i > 0 && rng() % 4 == 0; --i) {
    b.push_back(static_cast<unsigned char>(rng()));
  }
  return b;
}

// Random streams of every kind of unit, every behaviour bit, both byte
// orders, string mode, random cuts, rooms and resets: every call in
// lockstep on one descriptor per path.
// `make`, when given, makes the streams instead (for a module that reads
// another input form).
inline void same_observables(Convert convert, Available available,
                             const char *kernel_set,
                             Bytes (*make)(std::mt19937 &) = nullptr) {
  const std::vector<vok::Path> paths = kernels(available, kernel_set);
  std::mt19937 rng(20261220);
  size_t calls = 0;
  for (int stream = 0; stream < 3000; ++stream) {
    int behavior = 0;
    for (int bit : vt::kBehaviorBits) {
      if (rng() % 4 == 0) behavior |= bit;
    }
    const bool big_endian = rng() % 5 == 0;
    const Bytes input = make ? make(rng) : random_stream(rng, big_endian);
    const uint32_t string_mode = rng() % 3 == 0 ? 1 : 0;
    vt::Descriptor slow(behavior);
    slow->string_mode = string_mode;
    std::vector<std::unique_ptr<vt::Descriptor>> fast;
    for (size_t k = 0; k < paths.size(); ++k) {
      fast.push_back(std::make_unique<vt::Descriptor>(behavior));
      (*fast.back())->string_mode = string_mode;
    }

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
      const Observed b = call(convert, slow.get(), pending, room,
                              vok::Path::kCharacters, reset);
      for (size_t k = 0; k < paths.size(); ++k) {
        const Observed a =
            call(convert, fast[k]->get(), pending, room, paths[k], reset);
        ASSERT_TRUE(a == b)
            << "kernel " << static_cast<int>(paths[k]) << " stream " << stream
            << " behavior 0x" << std::hex << behavior << " call " << std::dec
            << calls << ": result " << a.result << " vs " << b.result
            << ", consumed " << a.consumed << " vs " << b.consumed << ", errno "
            << a.err << " vs " << b.err;
      }
      ++calls;
      pending.erase(pending.begin(),
                    pending.begin() + static_cast<long>(b.consumed));
      // A string conversion stops at NUL; a failure other than E2BIG or
      // EINVAL ends the stream.
      if (b.result != vt::kFail && b.consumed == 0 && !pending.empty() &&
          pos >= input.size()) {
        break;
      }
      if (b.result == vt::kFail && b.err != E2BIG && b.err != EINVAL) break;
      if (b.result == vt::kFail && b.err == EINVAL && pos >= input.size()) {
        break;
      }
    }
  }
  EXPECT_GT(calls, 10000u);
}

// `input` converted by a host loop in windows of at most 8000 bytes that
// steps `skip` bytes past a place where a call takes nothing (the unit it
// fails at, or the NUL a string conversion stops at). Each kernel must make
// the same calls come out as the character-by-character path, under the
// settings that change what stops a kernel.
inline void windows_agree(Convert convert, Available available,
                          const char *kernel_set, const Bytes &input,
                          size_t skip) {
  struct Setting {
    int behavior;
    uint32_t string_mode;
  };
  const Setting settings[] = {{0, 0},
                              {CONV_NON_IDENTICAL_DISCARD, 0},
                              {0, 1},
                              {CONV_IGNORE_NULL, 1},
                              {CONV_ILLEGAL_RESTORE_HEX, 0}};
  for (const Setting &st : settings) {
    for (vok::Path path : kernels(available, kernel_set)) {
      SCOPED_TRACE(testing::Message()
                   << "kernel " << static_cast<int>(path) << " behavior "
                   << st.behavior << " string mode " << st.string_mode);
      vt::Descriptor slow(st.behavior), fast(st.behavior);
      slow->string_mode = fast->string_mode = st.string_mode;
      size_t pos = 0;
      while (pos < input.size()) {
        const size_t end = std::min(input.size(), pos + 8000);
        const Bytes rest(input.begin() + static_cast<long>(pos),
                         input.begin() + static_cast<long>(end));
        const Observed b = call(convert, slow.get(), rest, rest.size() * 6,
                                vok::Path::kCharacters, false);
        const Observed a =
            call(convert, fast.get(), rest, rest.size() * 6, path, false);
        ASSERT_TRUE(a == b) << "at byte " << pos << ": consumed " << a.consumed
                            << " vs " << b.consumed;
        pos += b.consumed > 0 ? b.consumed : skip;
      }
    }
  }
}

// Every BMP value and a sample of the rest, in an order that puts every
// kind of value at every place of a block and a chunk, through
// windows_agree.
inline void every_bmp_value(Convert convert, Available available,
                            const char *kernel_set) {
  std::vector<uint32_t> units;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    // Runs of 40 consecutive values, the runs taken in a scrambled order.
    const uint32_t run = u / 40, at = u % 40;
    units.push_back(((run * 977) % 1639) * 40 + at);
  }
  for (uint32_t u = 0x10000; u < 0x110010; u += 0x3FF) units.push_back(u);
  for (int i = 0; i < 2000; ++i) units.push_back(0x20 + i % 0x5F);  // ASCII
  Bytes input;
  for (uint32_t u : units) {
    if (u > 0x10FFFF + 0x10) continue;
    for (int i = 0; i < 4; ++i)
      input.push_back(static_cast<uint8_t>(u >> 8 * i));
  }
  windows_agree(convert, available, kernel_set, input, 4);
}

// One call of `path` on `d` with the input placed at the start or the end
// of `in_page` and `room` bytes of output at the start or the end of
// `out_page`, against the character-by-character path on the twin `s`: the
// same result, input consumed, room left and output. `note()` names the
// input in a failure.
template <class Note>
void expect_placed_call_agrees(Convert convert, icv_state *d, icv_state *s,
                               robust::GuardedPage &in_page,
                               robust::GuardedPage &out_page, const Bytes &in,
                               size_t room, bool at_start, vok::Path path,
                               Note note) {
  unsigned char *ip =
      at_start ? in_page.place_at_start(in) : in_page.place_at_end(in);
  unsigned char *op = at_start ? out_page.start() : out_page.end() - room;
  char *icur = reinterpret_cast<char *>(ip);
  char *ocur = reinterpret_cast<char *>(op);
  size_t inleft = in.size(), outleft = room;
  const size_t r = convert(d, &icur, &inleft, &ocur, &outleft, path);
  const Bytes got(op, op + (room - outleft));
  const Observed want =
      call(convert, s, in, room, vok::Path::kCharacters, false);
  EXPECT_EQ(r, want.result);
  EXPECT_EQ(in.size() - inleft, want.consumed);
  EXPECT_EQ(outleft, want.outleft);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), want.out.begin())) << note();
}

// Each kernel with its input ending at, or starting right after, an
// inaccessible page, and its output room exact or short: ASCII chunks,
// lookup blocks and the tails of every length, ending in a unit that stops
// the kernel or not.
inline void stay_inside_buffers(Convert convert, Available available,
                                const char *kernel_set) {
  robust::GuardedPage in_page, out_page;
  const uint32_t texts[][8] = {
      {0x41, 0x7E, 0x20, 0x30, 0x61, 0x5A, 0x2E, 0x0A},              // ASCII
      {0x3042, 0x41, 0x4E00, 0xFF61, 0x2116, 0xE000, 0x7E, 0x5B57},  // text
      {0x3042, 0xFF5E, 0x20AC, 0x41, 0x4E00, 0x1F600, 0x41, 0x42},   // '?'
  };
  for (vok::Path path : kernels(available, kernel_set)) {
    for (const auto &text : texts) {
      for (size_t units = 0; units <= 100; ++units) {
        for (uint32_t last : {0x41u, 0u, 0xD800u, 0x49u}) {
          Bytes in;
          for (size_t i = 0; i < units; ++i) {
            const uint32_t u = i + 1 == units ? last : text[(i / 37 + i) % 8];
            for (int b = 0; b < 4; ++b)
              in.push_back(static_cast<uint8_t>(u >> 8 * b));
          }
          for (int behavior : {0, CONV_NON_IDENTICAL_DISCARD}) {
            for (uint32_t string_mode : {0u, 1u}) {
              for (size_t room : {units * 4, units * 4 - (units > 0 ? 3 : 0)}) {
                for (int at_start = 0; at_start < 2; ++at_start) {
                  vt::Descriptor d(behavior), s(behavior);
                  d->bom_checked = s->bom_checked = 1;
                  d->string_mode = s->string_mode = string_mode;
                  expect_placed_call_agrees(
                      convert, d.get(), s.get(), in_page, out_page, in, room,
                      at_start != 0, path, [&] {
                        return std::to_string(units) + " units, last " +
                               std::to_string(last);
                      });
                }
              }
            }
          }
        }
      }
    }
  }
}

// Runs long enough for the kernels' long-run mode (streaming stores and
// read-ahead past 2 MiB of output), with the output at every offset from a
// 32-byte boundary and one unit that stops the kernel at places that fall
// before that boundary, in the first chunk, in the middle and near the end.
// Spans of ASCII alternate with spans of other text. Every kernel must give
// what the character-by-character path gives, tail of the buffer included.
inline void long_runs_stop_exactly(Convert convert, Available available,
                                   const char *kernel_set) {
  constexpr size_t kUnits = (size_t{1} << 19) + 300;
  const uint32_t text[] = {0x3042, 0x4E00, 0xFF61, 0x30A2, 0x5B57, 0x2116};
  std::vector<uint32_t> units(kUnits);
  for (size_t i = 0; i < kUnits; ++i) {
    units[i] = (i / 96) % 2 == 0 ? 0x21 + (i * 5) % 0x5E : text[(i / 7) % 6];
  }
  struct Stop {
    uint32_t unit;
    int behavior;
    uint32_t string_mode;
  };
  const Stop stops[] = {{0xD800, 0, 0},                           // illegal
                        {0x4E02, CONV_NON_IDENTICAL_DISCARD, 0},  // no PCK code
                        {0, 0, 1}};  // the NUL that ends a string
  const size_t places[] = {0, 1, 3, 7, 40, kUnits / 2, kUnits - 20, kUnits};
  std::vector<unsigned char> buffer(kUnits * 4 + 64);
  unsigned char *const aligned =
      buffer.data() + ((0 - reinterpret_cast<uintptr_t>(buffer.data())) & 31);
  for (vok::Path path : kernels(available, kernel_set)) {
    for (const Stop &stop : stops) {
      for (size_t place : places) {
        Bytes in;
        in.reserve(kUnits * 4);
        for (size_t i = 0; i < kUnits; ++i) {
          const uint32_t u = i == place ? stop.unit : units[i];
          for (int b = 0; b < 4; ++b)
            in.push_back(static_cast<uint8_t>(u >> 8 * b));
        }
        vt::Descriptor s(stop.behavior);
        s->bom_checked = 1;
        s->string_mode = stop.string_mode;
        const Observed want = call(convert, s.get(), in, kUnits * 4,
                                   vok::Path::kCharacters, false);
        for (size_t offset : {0, 4, 12, 28, 1}) {
          SCOPED_TRACE(testing::Message() << "kernel " << static_cast<int>(path)
                                          << ", stop " << stop.unit << " at "
                                          << place << ", output at " << offset);
          vt::Descriptor d(stop.behavior);
          d->bom_checked = 1;
          d->string_mode = stop.string_mode;
          unsigned char *op = aligned + offset;
          std::fill(buffer.begin(), buffer.end(), 0xA5);
          char *icur = reinterpret_cast<char *>(in.data());
          char *ocur = reinterpret_cast<char *>(op);
          size_t inleft = in.size(), outleft = kUnits * 4;
          errno = 0;
          const size_t r =
              convert(d.get(), &icur, &inleft, &ocur, &outleft, path);
          EXPECT_EQ(r, want.result);
          EXPECT_EQ(errno, want.err);
          EXPECT_EQ(in.size() - inleft, want.consumed);
          EXPECT_EQ(outleft, want.outleft);
          EXPECT_EQ(d->irreversible_count, want.count);
          EXPECT_TRUE(std::equal(op, op + kUnits * 4, want.out.begin()));
        }
      }
    }
  }
}

}  // namespace vt::fast_path

#endif  // VOK_FAST_PATH_CHECK_H
