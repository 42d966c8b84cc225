// Round trips through the modules of the locales' byte forms, over every
// legal code: bytes -> wide -> bytes gives every character of both locales
// back byte for byte, wide -> bytes -> wide every legal unit but those
// without byte form. The PCK codes that the Unicode route (wchar_t-PCK to
// UTF-8 and UTF-32 to wchar_t-PCK) breaks come through unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "locale_module.h"
#include "vok_pckwchar.h"

namespace {

using vt::Bytes;

void put_le32(Bytes &b, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    b.push_back(static_cast<unsigned char>(v >> 8 * k));
}

std::vector<uint32_t> units_of(const Bytes &b) {
  std::vector<uint32_t> u;
  for (size_t i = 0; i + 4 <= b.size(); i += 4) {
    u.push_back(b[i] | b[i + 1] << 8 | b[i + 2] << 16 |
                static_cast<uint32_t>(b[i + 3]) << 24);
  }
  return u;
}

bool sjis_trail(uint32_t t) {
  return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
}

// Every PCK code, in ascending order: the single bytes, then the 11280
// two-byte codes.
std::vector<uint32_t> pck_codes() {
  std::vector<uint32_t> codes;
  for (uint32_t b = 0; b <= 0xDF; ++b) {
    if (b <= 0x7F || b >= 0xA1) codes.push_back(b);
  }
  for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      if (sjis_trail(trail)) codes.push_back(lead << 8 | trail);
    }
  }
  return codes;
}

Bytes pck_bytes(uint32_t code) {
  if (code <= 0xFF) return {static_cast<unsigned char>(code)};
  return {static_cast<unsigned char>(code >> 8),
          static_cast<unsigned char>(code)};
}

TEST(LocaleRoundTrip, EveryPckCodeBothWays) {
  const vt::LocaleModule in(VOK_PCK_BYTES_TO_WCHAR),
      out(VOK_PCK_WCHAR_TO_BYTES);
  const std::vector<uint32_t> codes = pck_codes();
  ASSERT_EQ(codes.size(), 11471u);
  Bytes text, wide;
  for (uint32_t c : codes) {
    text = vt::cat(text, pck_bytes(c));
    put_le32(wide, vok_sjis_to_pckwchar(c));
  }
  EXPECT_EQ(in.convert_all(text), wide);
  EXPECT_EQ(out.convert_all(wide), text);

  // Every value up to past the last pckwchar: the illegal ones dropped, the
  // rest are exactly the units of the codes above, and come back.
  Bytes all;
  for (uint32_t v = 0; v < 0x3D00; ++v) put_le32(all, v);
  const Bytes legal = out.convert_all(all, CONV_ILLEGAL_DISCARD);
  EXPECT_EQ(legal, text);
  EXPECT_EQ(in.convert_all(legal), wide);
}

// eucwchar of a code set and bytes, as the builder makes it.
uint32_t eucwchar(int cs, uint32_t b1, uint32_t b2) {
  switch (cs) {
    case 0:
      return b1;
    case 1:
      return 0x30000000u | (b1 & 0x7F) << 7 | (b2 & 0x7F);
    case 2:
      return 0x10000000u | (b1 & 0x7F);
    default:
      return 0x20000000u | (b1 & 0x7F) << 7 | (b2 & 0x7F);
  }
}

TEST(LocaleRoundTrip, EveryEucJpCharacterBothWays) {
  const vt::LocaleModule in(VOK_EUC_BYTES_TO_WCHAR),
      out(VOK_EUC_WCHAR_TO_BYTES);
  Bytes text, wide;
  size_t chars = 0;
  auto add = [&](Bytes bytes, uint32_t unit) {
    text = vt::cat(text, bytes);
    put_le32(wide, unit);
    ++chars;
  };
  for (uint32_t b = 0; b <= 0x9F; ++b) {
    if (b != 0x8E && b != 0x8F) add({static_cast<unsigned char>(b)}, b);
  }
  for (uint32_t b = 0xA1; b <= 0xFE; ++b) {
    add({0x8E, static_cast<unsigned char>(b)}, eucwchar(2, b, 0));
  }
  for (uint32_t b1 = 0xA1; b1 <= 0xFE; ++b1) {
    for (uint32_t b2 = 0xA1; b2 <= 0xFE; ++b2) {
      const auto c1 = static_cast<unsigned char>(b1);
      const auto c2 = static_cast<unsigned char>(b2);
      add({c1, c2}, eucwchar(1, b1, b2));
      add({0x8F, c1, c2}, eucwchar(3, b1, b2));
    }
  }
  ASSERT_EQ(chars, 158u + 94 + 2 * 94 * 94);
  EXPECT_EQ(in.convert_all(text), wide);
  EXPECT_EQ(out.convert_all(wide), text);

  // Every unit the builder makes for any byte: those without byte form
  // (code set 0 0x8E, 0x8F, 0xA0-0xFF) are dropped and counted, the others
  // are the characters above and come back.
  Bytes units;
  size_t without = 0;
  for (uint32_t b = 0; b <= 0xFF; ++b) {
    put_le32(units, b);
    without += b == 0x8E || b == 0x8F || b >= 0xA0;
  }
  for (uint32_t b1 = 0x21; b1 <= 0x7E; ++b1) {
    put_le32(units, eucwchar(2, b1, 0));
    for (uint32_t b2 = 0x21; b2 <= 0x7E; ++b2) {
      put_le32(units, eucwchar(1, b1, b2));
      put_le32(units, eucwchar(3, b1, b2));
    }
  }
  const vt::LocaleModule::Cd cd(out, CONV_NON_IDENTICAL_DISCARD);
  const vt::Call r = out.call(cd.get(), units, units.size());
  EXPECT_EQ(r.result, without);
  EXPECT_EQ(without, 98u);
  EXPECT_EQ(units_of(in.convert_all(r.out)).size(), chars);
  EXPECT_EQ(out.convert_all(in.convert_all(r.out)), r.out);
}

// The code point of one UTF-8 character, well-formed.
uint32_t decode_utf8(const Bytes &b) {
  const uint32_t lead = b[0];
  if (lead < 0x80) return lead;
  const size_t len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  uint32_t cp = lead & (0x3Fu >> (len - 1));
  for (size_t k = 1; k < len; ++k) cp = cp << 6 | (b[k] & 0x3Fu);
  return cp;
}

// Through Unicode, 398 codes come back as the other code of their
// character (the NEC-selected IBM block, IBM and NEC duplicates) and 1676
// have no character at all; through the locale modules every code comes
// back as it was.
TEST(LocaleRoundTrip, CodesTheUnicodeRouteBreaksSurvive) {
  const vt::LocaleModule to_utf8(VOK_PCK_TO_UTF8), from_utf32(VOK_UTF32_TO_PCK);
  const vt::LocaleModule in(VOK_PCK_BYTES_TO_WCHAR),
      out(VOK_PCK_WCHAR_TO_BYTES);
  size_t other = 0, none = 0, same = 0;
  Bytes broken;  // the PCK bytes of the codes the Unicode route breaks
  for (uint32_t code : pck_codes()) {
    Bytes unit;
    put_le32(unit, vok_sjis_to_pckwchar(code));
    const vt::LocaleModule::Cd cd(to_utf8, 0);
    const vt::Call u = to_utf8.call(cd.get(), unit, 8);
    ASSERT_NE(u.result, vt::kFail);
    if (u.result == 1) {  // U+FFFD, counted
      ++none;
      broken = vt::cat(broken, pck_bytes(code));
      continue;
    }
    Bytes utf32;
    put_le32(utf32, decode_utf8(u.out));
    if (from_utf32.convert_all(utf32) == unit) {
      ++same;
    } else {
      ++other;
      broken = vt::cat(broken, pck_bytes(code));
    }
  }
  EXPECT_EQ(other, 398u);
  EXPECT_EQ(none, 1676u);
  EXPECT_EQ(same, 11471u - 398 - 1676);
  const Bytes wide = in.convert_all(broken);
  EXPECT_EQ(wide.size(), (other + none) * 4);
  EXPECT_EQ(out.convert_all(wide), broken);
}

}  // namespace
