// Illegal and cut input under every policy, through a host loop: streams of
// characters, illegal bytes or units, units without byte form and
// notations, the input arriving in pieces cut anywhere (at character
// boundaries only where a cut changes the meaning: a piece that ends inside
// a character is replaced at once under CONV_REPLACE_INVALID, and a
// notation cut by a piece is not restored) and the output drained from
// small rooms. Every way of feeding a stream must give what one call over
// the whole stream with ample room gives: the same output, the same failure
// at the same offset.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "locale_module.h"

namespace {

using vt::Bytes;
using vt::le32;

Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

struct Module {
  const char *path;
  std::vector<Bytes> tokens;  // what streams are made of
  Bytes cut_tail;             // a character cut off by the end
};

const Module kModules[] = {
    {VOK_PCK_BYTES_TO_WCHAR,
     {{0x41},
      {0x82, 0xA0},
      {0xB1},
      {0xED, 0x40},
      {0x85, 0x40},
      {0x80},
      {0xFD},
      {0x81, 0x7F},
      {0xFF, 0x81, 0x20},
      bytes("IL--4A"),
      bytes("NI--E0"),
      {0x00}},
     {0x82}},
    {VOK_PCK_WCHAR_TO_BYTES,
     {le32({0x41}), le32({0x0260}), le32({0x2CBD}), le32({0x80}),
      le32({0x013F}), le32({0xFFFFFFFF}), vt::wide("IL--4A"),
      vt::wide("NI--E0"), le32({0})},
     {0x60, 0x02}},
    {VOK_EUC_BYTES_TO_WCHAR,
     {{0x41},
      {0x85},
      {0x8E, 0xB1},
      {0xA4, 0xA2},
      {0x8F, 0xA2, 0xB7},
      {0xA0},
      {0xFF},
      {0x8F, 0xA2, 0x41},
      {0x8E, 0x41},
      bytes("IL--8E"),
      {0x00}},
     {0x8F, 0xA2}},
    {VOK_EUC_WCHAR_TO_BYTES,
     {le32({0x41}), le32({0x85}), le32({0x8E}), le32({0xFF}),
      le32({0x30001222}), le32({0x20001137}), le32({0x100}), le32({0x30001200}),
      vt::wide("NI--8E"), le32({0})},
     {0x22, 0x12, 0x00}},
};

const int kBehaviors[] = {
    0,
    CONV_ILLEGAL_DISCARD,
    CONV_ILLEGAL_REPLACE_HEX,
    CONV_REPLACE_INVALID,
    CONV_NON_IDENTICAL_DISCARD,
    CONV_NON_IDENTICAL_REPLACE_HEX | CONV_ILLEGAL_REPLACE_HEX,
    CONV_NON_IDENTICAL_TRANSLIT | CONV_ILLEGAL_DISCARD,
    CONV_ILLEGAL_RESTORE_HEX | CONV_ILLEGAL_REPLACE_HEX,
    CONV_NON_IDENTICAL_RESTORE_HEX | CONV_REPLACE_INVALID,
    CONV_ILLEGAL_REPLACE_HEX | CONV_REPLACE_INVALID | CONV_ILLEGAL_RESTORE_HEX,
};

TEST(LocaleStreams, CutsAndRoomsDoNotChangeTheOutcome) {
  std::mt19937 rng(20261221);
  for (const Module &m : kModules) {
    const vt::LocaleModule mod(m.path);
    for (int behavior : kBehaviors) {
      SCOPED_TRACE(testing::Message()
                   << m.path << " behavior 0x" << std::hex << behavior);
      const bool whole_tokens =
          (behavior & (CONV_REPLACE_INVALID | CONV_RESTORE_HEX_MASK)) != 0;
      for (int stream = 0; stream < 40; ++stream) {
        Bytes input;
        std::vector<size_t> bounds;  // where each token ends
        const int tokens = 1 + static_cast<int>(rng() % 30);
        for (int t = 0; t < tokens; ++t) {
          input = vt::cat(input, m.tokens[rng() % m.tokens.size()]);
          bounds.push_back(input.size());
        }
        const bool cut = stream % 3 == 0;
        if (cut) input = vt::cat(input, m.cut_tail);

        vt::LocaleModule::Cd whole(mod, behavior);
        const vt::StreamOutcome want = vt::drive_stream(
            whole.get(), input, {}, input.size() * 24 + 16, mod.iconv);
        EXPECT_TRUE(want.results_are_counts);
        if ((behavior & CONV_ILLEGAL_POLICY_MASK) != 0) {
          // Only a cut tail without its policy stops the stream, there.
          const bool fails = cut && (behavior & CONV_REPLACE_INVALID) == 0;
          EXPECT_EQ(want.error, fails ? EINVAL : 0);
          if (fails) {
            EXPECT_EQ(want.error_offset, input.size() - m.cut_tail.size());
          }
        }

        for (int feed = 0; feed < 8; ++feed) {
          std::vector<size_t> pieces;
          size_t fed = 0;
          while (fed < input.size()) {
            size_t end = fed + 1 + rng() % 9;
            if (whole_tokens) {
              // The end of some token at or after that point.
              size_t k = 0;
              while (k < bounds.size() && bounds[k] < end) ++k;
              end = k < bounds.size() ? bounds[k] : input.size();
            }
            end = std::min(end, input.size());
            pieces.push_back(end - fed);
            fed = end;
          }
          const size_t room = 1 + rng() % 30;
          vt::LocaleModule::Cd cd(mod, behavior);
          const vt::StreamOutcome got =
              vt::drive_stream(cd.get(), input, pieces, room, mod.iconv);
          ASSERT_TRUE(got == want)
              << "stream " << vt::hex(input) << ", room " << room << ": "
              << vt::hex(got.out) << " (error " << got.error << " at "
              << got.error_offset << ") vs " << vt::hex(want.out) << " (error "
              << want.error << " at " << want.error_offset << ")";
          EXPECT_TRUE(got.results_are_counts);
          EXPECT_GE(got.irreversible, want.irreversible);
        }
      }
    }
  }
}

}  // namespace
