// Every BMP code point through both mapping stages, compared with what
// glibc's iconv produces for CP932. The only accepted differences are the
// ones listed, each with its reason, in cp932_reference_differences.txt.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "internal.h"
#include "pck_target/pck_map.h"
#include "reference_differences.h"
#include "vok_pckwchar.h"

namespace {

using Code = std::optional<uint16_t>;  // Shift_JIS code, or none

// What the list says of one code point: the code each side must give, and its line in the list,
// kept for failure messages.
struct Expected {
  Code ours, reference;
  int line;
};

Code parse_code(const std::string &s) {
  if (s == "none") return std::nullopt;
  return static_cast<uint16_t>(std::stoul(s, nullptr, 16));
}

std::string show(Code c) {
  if (!c) return "none";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%X", *c);
  return buf;
}

std::map<uint32_t, Expected> load_differences() {
  std::map<uint32_t, Expected> out;
  for (const vt::ListedDifference &d :
       vt::read_differences(VOK_REFERENCE_DIFFERENCES, "U+")) {
    // Both ends of a range are included, and each code point in it gets the same pair of codes.
    // emplace keeps the entry already there, so a code point listed twice fails here instead of
    // one pair silently hiding the other.
    for (uint32_t u = d.first; u <= d.last; ++u) {
      EXPECT_TRUE(out.emplace(u, Expected{parse_code(d.ours),
                                          parse_code(d.reference), d.line})
                      .second)
          << "U+" << std::hex << u << " listed twice";
    }
  }
  return out;
}

// The Shift_JIS code of code point u by the module's two stages.
Code module_code(uint16_t u) {
  const uint16_t e = _vok_ucs2_to_euc16(u);
  if (e == 0xFFFF) return std::nullopt;
  const uint32_t w = vok::euc16_to_pckwchar(e);
  if (w == vok::kNoPckCode) return std::nullopt;
  // Units below 0x100 are already single-byte codes; larger ones have to be turned back into two
  // bytes. U+3000 goes to 0xA1A1, then 0x0100, then 0x8140.
  if (w < 0x100) return static_cast<uint16_t>(w);
  return static_cast<uint16_t>(vok_pckwchar_to_sjis(w));
}

class Cp932 {
 public:
  Cp932() : cd_(iconv_open("CP932", "UTF-32LE")) {}
  ~Cp932() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  Code encode(uint32_t u) {
    // Spelled out low byte first to match UTF-32LE whatever the byte order of the host, and
    // without a byte order mark.
    char in[4] = {static_cast<char>(u), static_cast<char>(u >> 8),
                  static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
    char out[8];
    char *ip = in, *op = out;
    size_t il = sizeof in, ol = sizeof out;
    // One descriptor serves all the calls, so it is put back in its initial state before each one,
    // also after a failed conversion.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    const size_t n = sizeof out - ol;
    // Through uint8_t because plain char may be signed: 0xB1 would otherwise widen to 0xFFB1 and
    // match nothing.
    if (n == 1) return static_cast<uint8_t>(out[0]);
    if (n == 2) {
      return static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 |
                                   static_cast<uint8_t>(out[1]));
    }
    ADD_FAILURE() << "CP932 gave " << n << " bytes for U+" << std::hex << u;
    return std::nullopt;
  }

 private:
  iconv_t cd_;
};

TEST(MappingReference, EveryBmpCodePointAgreesWithCp932ExceptListed) {
  const auto differences = load_differences();
  ASSERT_FALSE(differences.empty());
  Cp932 reference;
  ASSERT_TRUE(reference.ok()) << "glibc iconv has no CP932 converter";

  int agreeing = 0, mapped = 0, listed_seen = 0;
  // Without the surrogates, U+FFFE and U+FFFF, 0x10000 - 0x800 - 2 = 63486 code points are
  // compared, the 0xF800 - 2 of the last check.
  for (uint32_t u = 0; u <= 0xFFFD; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const Code ours = module_code(static_cast<uint16_t>(u));
    const Code theirs = reference.encode(u);
    mapped += ours.has_value();
    const auto it = differences.find(u);
    if (it == differences.end()) {
      EXPECT_EQ(show(ours), show(theirs)) << "U+" << std::hex << u;
      agreeing += ours == theirs;
      continue;
    }
    ++listed_seen;
    // A listed difference must still be exactly the one described.
    EXPECT_EQ(show(ours), show(it->second.ours))
        << "U+" << std::hex << u << " (line " << std::dec << it->second.line
        << ")";
    EXPECT_EQ(show(theirs), show(it->second.reference))
        << "U+" << std::hex << u << " (line " << std::dec << it->second.line
        << ")";
    EXPECT_NE(ours, theirs)
        << "U+" << std::hex << u << " agrees now; drop its line";
  }
  // The loop meets a listed entry at most once, so a smaller count means an entry on a surrogate
  // or past U+FFFD, which was never compared.
  EXPECT_EQ(listed_seen, static_cast<int>(differences.size()))
      << "a listed code point is outside the legal BMP";
  // 15191 mapped code points less the 5786 JIS X 0212 characters PCK lacks.
  EXPECT_EQ(mapped, 15191 - 5786);
  EXPECT_EQ(agreeing, 0xF800 - 2 - static_cast<int>(differences.size()));
}

}  // namespace
