// The fast path of a module that reads UTF-8 (built once for each target)
// against its character-by-character path, whichever kernel it takes:
// random streams in lockstep, every BMP code point, and every kernel with
// its buffers against inaccessible pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "../robust/guard.h"
#include "fast_path_check.h"
#include "utf8_input_seam.h"
#include "utf8_model.h"

namespace {

using vt::Bytes;

using vt::utf8_seam::kKernelSet;

std::vector<vok::Path> paths() {
  return vt::fast_path::kernels(vt::utf8_seam::path_available, kKernelSet);
}

// Random streams of every kind of input (raw UTF-8, well-formed or not),
// every behaviour bit, string mode, random cuts, rooms and resets: every
// call in lockstep on one descriptor per path, and every observable the
// same.
TEST(Utf8FastPath, SameObservablesAsTheCharacterByCharacterPath) {
  vt::fast_path::same_observables(vt::utf8_seam::convert,
                                  vt::utf8_seam::path_available, kKernelSet,
                                  vt::utf8::random_stream);
}

// Every BMP code point (surrogates as their ill-formed encodings), in
// scrambled runs of 40 so that every kind of character stands at every
// place of a word and a vector, under the settings that change what stops
// a kernel; a host loop that skips the byte a call fails at.
TEST(Utf8FastPath, EveryBmpCodePointInEveryKernel) {
  Bytes input;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const uint32_t run = u / 40, at = u % 40;
    const uint32_t cp = ((run * 977) % 1639) * 40 + at;
    if (cp >= 0x10000) continue;
    input = vt::cat(input, vt::utf8::encode(cp));
    if (u % 50 == 0) input.insert(input.end(), 30, 'a');
  }
  vt::fast_path::windows_agree(vt::utf8_seam::convert,
                               vt::utf8_seam::path_available, kKernelSet, input,
                               1);
}

// Long stretches of text as the kernels meet it (ASCII, kana, punctuation,
// kanji, two-byte letters, in short runs, so that characters straddle
// every window boundary and windows hold more than 32 characters), each
// ended by something a kernel must stop at. The stretches' lengths, up to
// a few thousand characters, put the stop at every kind of place of a
// window and of blocks of every size a kernel takes in one call.
TEST(Utf8FastPath, StopsAnywhereInLongText) {
  static const uint32_t text[] = {'a',    ' ',    '7',    0x3042, 0x30AB,
                                  0x3001, 0x30FC, 0x4E00, 0x5B57, 0x6F22,
                                  0x3B1,  0x416,  0xFF61, 0x2116};
  const Bytes stops[] = {{0},
                         {0xEF, 0xBF, 0xBE},
                         {0xFF},
                         {0x80},
                         {0xE3, 0x81, 'A'},
                         {0xED, 0xA0, 0x80},
                         {0xE0, 0x9F, 0xBF},
                         vt::utf8::encode(0x1F600),
                         vt::utf8::encode(0xE9),
                         vt::utf8::encode(0xFFFD)};
  std::mt19937 rng(24);
  Bytes input;
  for (int stretch = 0; stretch < 60; ++stretch) {
    const size_t chars = rng() % 2400;
    for (size_t i = 0; i < chars;) {
      const uint32_t cp = text[rng() % std::size(text)];
      for (size_t run = 1 + rng() % 4; run > 0 && i < chars; --run, ++i) {
        input = vt::cat(input, vt::utf8::encode(cp));
      }
    }
    input =
        vt::cat(input, stops[static_cast<size_t>(stretch) % std::size(stops)]);
  }
  vt::fast_path::windows_agree(vt::utf8_seam::convert,
                               vt::utf8_seam::path_available, kKernelSet, input,
                               1);
}

// Each kernel with its input ending at, or starting right after, an
// inaccessible page, and its output room exact or short: text of every
// length, ending in a byte that stops the kernel, a cut sequence or not.
TEST(Utf8FastPath, KernelsStayInsideTheirBuffers) {
  robust::GuardedPage in_page, out_page;
  const std::vector<uint32_t> texts[] = {
      {'A', '~', ' ', '0', 'a', 'Z', '.', '\n'},
      {0x3042, 'A', 0x4E00, 0xFF61, 0x2116, 0xE000, 0xA5, 0x5B57},
      {0x3042, 0xFF5E, 0x20AC, 'A', 0x4E00, 0x1F600, 0xFEFF, 0x3F}};
  const Bytes lasts[] = {{'A'},
                         {0},
                         {0xE3},
                         {0xE3, 0x81},
                         {0xF0, 0x9F, 0x98},
                         {0xFF},
                         {'I'},
                         vt::utf8::encode(0x3042)};
  for (vok::Path path : paths()) {
    for (const auto &text : texts) {
      for (size_t chars = 0; chars <= 70; ++chars) {
        for (const Bytes &last : lasts) {
          Bytes in;
          for (size_t i = 0; i < chars; ++i) {
            in = vt::cat(in, vt::utf8::encode(text[(i / 37 + i) % 8]));
          }
          in = vt::cat(in, last);
          for (int behavior : {0, CONV_NON_IDENTICAL_DISCARD}) {
            for (uint32_t string_mode : {0u, 1u}) {
              for (size_t room : {in.size() * 4, in.size() * 4 - 3}) {
                for (int at_start = 0; at_start < 2; ++at_start) {
                  vt::Descriptor d(behavior), s(behavior);
                  d->string_mode = s->string_mode = string_mode;
                  vt::fast_path::expect_placed_call_agrees(
                      vt::utf8_seam::convert, d.get(), s.get(), in_page,
                      out_page, in, room, at_start != 0, path,
                      [&] { return std::to_string(chars) + " characters"; });
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
