// The fast path of one module of the locales' byte forms (chosen by
// VOK_LOCALE_WAY when the test is built) against its character-by-character
// path: random streams of every kind of character, unit and notation, every
// behaviour bit, string mode, random rooms and cuts; every observable must
// agree (the shared check of fast_path_diff.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "fast_path_diff.h"
#include "kernel_report.h"
#include "locale_seam.h"

namespace {

using vt::Bytes;

// Streams of pieces of every kind (characters, notations that restore,
// illegal input), runs of ASCII long enough for the fast path's chunks
// among them, and any byte (byte input) or any unit (wide input): `width`
// is the bytes of one character of ASCII.
void streams_agree(vt::Conversion convert, const std::vector<Bytes> &pieces,
                   size_t width, uint32_t seed) {
  ASSERT_TRUE(vt::kernel_report::record_paths(kKernelSet, seam::path_available))
      << kKernelSet << " is not registered in kernel_report.h";
  std::mt19937 rng(seed);
  for (int iter = 0; iter < 6000; ++iter) {
    Bytes input;
    const size_t n = rng() % 40;
    for (size_t i = 0; i < n; ++i) {
      const unsigned kind = rng() % 8;
      if (kind == 0) {
        for (size_t k = 0; k < width; ++k) {
          input.push_back(static_cast<unsigned char>(rng()));
        }
      } else if (kind == 1) {
        for (size_t k = rng() % 24; k > 0; --k) {
          input.push_back(static_cast<unsigned char>(0x20 + rng() % 0x5F));
          input.insert(input.end(), width - 1, 0);
        }
      } else {
        input = vt::cat(input, pieces[rng() % pieces.size()]);
      }
    }
    const size_t cut = input.size() - std::min<size_t>(input.size(), rng() % 3);
    const size_t room = rng() % 3 == 0 ? rng() % 16 : rng() % 300;
    int behavior = 0;
    for (int bit : vt::kBehaviorBits) {
      if (rng() % 4 == 0) behavior |= bit;
    }
    const bool string_mode = rng() % 4 == 0;
    SCOPED_TRACE(::testing::Message() << "iteration " << iter);
    vt::expect_paths_agree(convert, seam::path_available, input, cut, room,
                           behavior, string_mode);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

[[maybe_unused]] Bytes text(const char *s) {
  return Bytes(s, s + std::strlen(s));
}

// Runs of two-byte characters and ASCII longer than a vector window, to
// which the streams append a lead byte with a byte that ends no character.
[[maybe_unused]] const Bytes kPairs = vt::cat(
    text("AB"), {0x82, 0xA0, 0x88, 0x9F, 0x82, 0xA2, 0xE0, 0x40, 0x82, 0xA0,
                 0x88, 0x9F, 0x82, 0xA2, 0xE0, 0x40, 0x82, 0xA0, 0x88, 0x9F,
                 0x82, 0xA2, 0xE0, 0x40, 0x41, 0x82, 0xA0, 0x88, 0x9F});
[[maybe_unused]] const Bytes kEucPairs = vt::cat(
    text("AB"), {0xA4, 0xA2, 0xB0, 0xA1, 0xA4, 0xA4, 0xFE, 0xFE, 0xA4, 0xA2,
                 0xB0, 0xA1, 0xA4, 0xA4, 0xFE, 0xFE, 0xA4, 0xA2, 0xB0, 0xA1,
                 0xA4, 0xA4, 0xFE, 0xFE, 0x41, 0xA4, 0xA2, 0xB0, 0xA1});

// Every unit value of 16 bits (as `unit` makes it a unit) and the `odd`
// units, each at every place of a run of 32 units that convert (`fill`),
// under the policies that go on past a unit without byte form: the vector
// kernels read 16 and 32 units at a time and must tell each unit as the
// reader does. The units go in pieces of 1024 runs.
[[maybe_unused]] void every_unit_in_runs(uint32_t (*unit)(uint32_t),
                                         const std::vector<uint32_t> &fill,
                                         const std::vector<uint32_t> &odd) {
  std::vector<uint32_t> units;
  for (uint32_t v = 0; v <= 0xFFFF; ++v) units.push_back(unit(v));
  units.insert(units.end(), odd.begin(), odd.end());
  constexpr size_t kRun = 32, kPiece = 1024;
  for (size_t first = 0; first < units.size(); first += kPiece) {
    Bytes input;
    for (size_t i = first; i < std::min(units.size(), first + kPiece); ++i) {
      for (size_t k = 0; k < kRun; ++k) {
        const uint32_t u =
            k == i % kRun ? units[i] : fill[(i + k) % fill.size()];
        const Bytes b = vt::le32({u});
        input.insert(input.end(), b.begin(), b.end());
      }
    }
    SCOPED_TRACE(::testing::Message() << "units from " << first);
    vt::expect_paths_agree(
        seam::convert, seam::path_available, input, input.size(), input.size(),
        CONV_ILLEGAL_DISCARD | CONV_NON_IDENTICAL_DISCARD, false);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Long text of two-byte characters and ASCII, in which characters cross
// the vector kernels' windows at either parity (a lead byte at a window's
// end whose trail begins the next window), with one piece (an illegal or
// cut sequence, a notation, a NUL) at every offset, and the whole text cut
// at each of its last bytes; room for all of it or for part. The windows go
// on across the piece's neighbours only with room for many of them.
[[maybe_unused]] void piece_at_every_offset(const Bytes &pair,
                                            const std::vector<Bytes> &pieces) {
  Bytes run;
  for (int i = 0; i < 160; ++i)
    run = vt::cat(run, i % 7 == 6 ? text("A") : pair);
  const int behaviors[] = {0, CONV_ILLEGAL_DISCARD | CONV_ILLEGAL_RESTORE_HEX,
                           CONV_ILLEGAL_REPLACE_HEX};
  for (const Bytes &piece : pieces) {
    for (size_t at = 0; at <= 200; ++at) {
      Bytes input(run.begin(), run.begin() + static_cast<long>(at));
      input = vt::cat(vt::cat(input, piece),
                      Bytes(run.begin() + static_cast<long>(at), run.end()));
      SCOPED_TRACE(::testing::Message() << "piece at " << at);
      for (const int behavior : behaviors) {
        const size_t cut = input.size() - at % 3;
        const size_t room = at % 5 == 0 ? 4 * (at + 70) : 4 * input.size();
        vt::expect_paths_agree(seam::convert, seam::path_available, input, cut,
                               room, behavior, at % 4 == 1);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

#if VOK_LOCALE_WAY == 0
TEST(LocaleFastPath, PckBytesToWchar) {
  streams_agree(seam::convert,
                {{0x82, 0xA0},
                 {0x88, 0x9F},
                 {0xB1},
                 {0xED, 0x40},
                 {0xFC, 0xFC},
                 {0x81, 0x7F},
                 {0x80},
                 {0xA0},
                 {0xFD},
                 {0x00},
                 {0x82},
                 text("IL--4A"),
                 text("NI--82"),
                 text("IN"),
                 text("ABCDEFGH"),
                 vt::cat(kPairs, {0x82, 0xFD}),
                 vt::cat(kPairs, {0x82, 0x7F})},
                1, 20261221);
}

TEST(LocaleFastPath, PckBytesToWcharPieceAtEveryOffset) {
  piece_at_every_offset({0x82, 0xA0}, {{0x80},
                                       {0x82, 0x7F},
                                       {0xFD},
                                       {0x00},
                                       {0x82},
                                       text("IL--4A"),
                                       text("I"),
                                       {0xA1},
                                       text("B")});
}
#elif VOK_LOCALE_WAY == 1
TEST(LocaleFastPath, PckWcharToBytes) {
  const vt::UnitMix mix{
      {0x41,       0x7E,   0xB1,   0xDF, 0x0260, 0x0100, 0x1FBC, 0x1FBD,
       0x3C79,     0x2CBD, 0x0500, 0x80, 0xA0,   0xE0,   0x013F, 0x3C7A,
       0xFFFFFFFF, 'I',    'L',    'N',  '-',    '4',    'A',    0x00},
      {0x41, 0x7E, 0x20, 0x0260, 0xB1, 0x2FBD, 0x0700, 0x3C79},
      [](std::mt19937 &rng) { return static_cast<uint32_t>(rng() % 0x3D00); }};
  vt::expect_fast_path_agrees(seam::convert, mix, kKernelSet, 20261222, 4000,
                              seam::path_available);
  // Blocks of legal units with one unit whose code has an illegal trail
  // byte (0x7F, 0xFD) among them, for the vector kernels' tests.
  Bytes legal;
  for (int i = 0; i < 15; ++i) {
    legal = vt::cat(legal, vt::le32({i % 3 == 0 ? 0x41u : 0x0260u + i}));
  }
  streams_agree(
      seam::convert,
      {vt::le32({0x0260, 0x2CBD, 0xB1}), vt::le32({0x80}), vt::le32({0}),
       vt::wide("NI--4A"), vt::wide("IL--82"), vt::wide("IN"), legal,
       vt::cat(legal, vt::le32({0x01BD})), vt::cat(legal, vt::le32({0x013F}))},
      4, 20261225);
}

// The units with a legal low half and a higher bit set must not convert.
TEST(LocaleFastPath, PckWcharToBytesEveryUnitInRuns) {
  every_unit_in_runs([](uint32_t v) { return v; },
                     {0x41, 0x0260, 0xB1, 0x2CBD, 0x1FBD, 0x0261},
                     {0x00010041, 0x00010260, 0x80000260, 0xFFFF0041});
}
#elif VOK_LOCALE_WAY == 2
TEST(LocaleFastPath, EucBytesToWchar) {
  streams_agree(seam::convert,
                {{0xA4, 0xA2},
                 {0xB0, 0xA1},
                 {0x8E, 0xB1},
                 {0x8F, 0xA2, 0xB7},
                 {0x85},
                 {0x9F},
                 {0x8F, 0xA2, 0x41},
                 {0x8E, 0x41},
                 {0xA0},
                 {0xFF},
                 {0x00},
                 {0x8F},
                 {0x8F, 0xA2},
                 text("IL--8E"),
                 text("NI--A4"),
                 text("ABCDEFGH"),
                 vt::cat(kEucPairs, {0xB0, 0xFF}),
                 vt::cat(kEucPairs, {0xB0, 0xA0})},
                1, 20261223);
}

TEST(LocaleFastPath, EucBytesToWcharPieceAtEveryOffset) {
  piece_at_every_offset({0xA4, 0xA2}, {{0xA0},
                                       {0xA4, 0x41},
                                       {0xFF},
                                       {0x00},
                                       {0xA4},
                                       {0x8E, 0xB1},
                                       {0x8F, 0xA2, 0xB7},
                                       {0x85},
                                       text("IL--A4"),
                                       text("B")});
}
#else
TEST(LocaleFastPath, EucWcharToBytes) {
  const vt::UnitMix mix{
      {0x41,       0x7E,  0x85,       0x9F,       0x8E,       0x8F,
       0xA0,       0xFF,  0x10000031, 0x30001222, 0x20001137, 0x30001200,
       0x10000020, 0x100, 0x00200041, 0x00200000, 'I',        'L',
       'N',        '-',   '4',        'A',        0x00},
      {0x41, 0x20, 0x85, 0x10000031, 0x30001222, 0x20001137, 0x3000157E},
      [](std::mt19937 &rng) {
        const uint32_t tags[] = {0, 0x10000000, 0x20000000, 0x30000000};
        return tags[rng() % 4] | static_cast<uint32_t>(rng() % 0x4000);
      }};
  vt::expect_fast_path_agrees(seam::convert, mix, kKernelSet, 20261224, 4000,
                              seam::path_available);
  // Blocks of units of every code set with one unit without byte form
  // (0x8F, a field 0x7F of code set 3, a code set 2 unit with two fields)
  // among them, for the vector kernel's tests.
  const uint32_t legal_units[] = {0x41, 0x30001222, 0x10000031, 0x20001137,
                                  0x85};
  Bytes legal;
  for (int i = 0; i < 15; ++i) {
    legal = vt::cat(legal, vt::le32({legal_units[i % 5]}));
  }
  streams_agree(
      seam::convert,
      {vt::le32({0x30001222, 0x10000031, 0x20001137}), vt::le32({0x8E, 0x100}),
       vt::le32({0x00200000}), vt::wide("NI--4A"), vt::wide("IL--8E"),
       vt::wide("IN"), legal, vt::cat(legal, vt::le32({0x8F})),
       vt::cat(legal, vt::le32({0x2000117F})),
       vt::cat(legal, vt::le32({0x100000B1}))},
      4, 20261226);
}

// The 16-bit values are the low 14 bits with the tag above; the runs hold
// no code set 3, so that 32 units go at a time, and the odd units have a
// legal shape in 16 bits but a bit outside the tag and the low 14 bits.
TEST(LocaleFastPath, EucWcharToBytesEveryUnitInRuns) {
  every_unit_in_runs([](uint32_t v) { return (v >> 14) << 28 | (v & 0x3FFF); },
                     {0x41, 0x30001222, 0x10000031, 0x85, 0x3000157E},
                     {0x00004041, 0x00008041, 0x40000041, 0x80000041,
                      0x00010041, 0x30011222, 0x70001222, 0x10004031});
}
#endif

}  // namespace
