// One UTF-32 unit at a time against a small model of what the conversion
// must do with it: the result, errno, bytes consumed, the bytes written and
// the rise of irreversible_count, for every BMP value, the values around
// every illegal range and a sample of the rest of 2^32, under the policy
// bits, output rooms, byte orders and string mode that change the outcome.
//
// The model is written from the rules of the conversion, not from its code.
// For the mapping it takes only the first stage (Unicode to euc16) and the
// IBM-extension search from the module; the class rules, the JIS to
// Shift_JIS arithmetic and the wide-character form are computed here.
#include <gtest/gtest.h>

#include <random>

#include "internal.h"
#include "test_util.h"

namespace {

using vt::Bytes;

constexpr size_t F = vt::kFail;

int behavior_of(unsigned combo) {
  int b = 0;
  for (unsigned i = 0; i < 9; ++i) {
    if (combo & (1u << i)) b |= vt::kBehaviorBits[i];
  }
  return b;
}

// How a code point comes out with no non-identical policy.
enum class Kind {
  kMapped,
  kAbovePlane0,  // '?', counted once written
  kNoEuc16,      // '?', counted before the write
  kNoPck,        // JIS X 0212 without PCK code: '?', counted once written
};

struct Mapping {
  Kind kind;
  uint32_t pckwchar;
};

uint32_t pckwchar_of_sjis(uint32_t sj) {
  if (sj <= 0xFF) return sj;
  return sj <= 0x9FFC ? sj - 0x8040 : sj - 0xC083;
}

uint32_t trail_of(uint32_t row, uint32_t col) {
  if (row % 2 == 0) return col + 0x7E;
  return col <= 0x5F ? col + 0x1F : col + 0x20;
}

Mapping map_code_point(uint32_t u) {
  if (u >= 0x10000) return {Kind::kAbovePlane0, 0x3F};
  const uint16_t e = _vok_ucs2_to_euc16(static_cast<uint16_t>(u));
  if (e == 0xFFFF) return {Kind::kNoEuc16, 0x3F};
  const uint32_t row = (e >> 8) & 0x7F;
  const uint32_t col = e & 0x7F;
  switch (e & 0x8080) {
    case 0x0000:
    case 0x0080:
      return {Kind::kMapped, static_cast<uint32_t>(e & 0xFF)};
    case 0x8080: {
      // Rows 1-62 at lead bytes 0x81-0x9F, 63-84 at 0xE0-0xEA, the
      // user-defined rows 85-94 at 0xF0-0xF4.
      const uint32_t lead = row <= 0x5E   ? ((row + 1) >> 1) + 0x70
                            : row <= 0x74 ? ((row + 1) >> 1) + 0xB0
                                          : ((row + 1) >> 1) + 0xB5;
      return {Kind::kMapped, pckwchar_of_sjis(lead << 8 | trail_of(row, col))};
    }
    default:
      if (e == 0xA271) return {Kind::kMapped, pckwchar_of_sjis(0x8782)};
      if (row < 0x75) {
        const uint16_t s = lookuptbl(e & 0x7F7F);
        if (s == 0x3F) return {Kind::kNoPck, 0x3F};
        return {Kind::kMapped, pckwchar_of_sjis(s)};
      }
      return {Kind::kMapped, pckwchar_of_sjis((((row + 1) >> 1) + 0xBA) << 8 |
                                              trail_of(row, col))};
  }
}

bool illegal(uint32_t v) {
  return v == 0xFFFE0000u || v == 0xFFFE || v == 0xFFFF || v > 0x10FFFF ||
         (v >= 0xD800 && v <= 0xDFFF);
}

struct Outcome {
  size_t result;
  int err;  // checked after failures and after illegal units handled
  size_t consumed;
  Bytes out;
  uint64_t count;
  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Outcome &o) {
  return os << "result " << static_cast<long long>(o.result) << " errno "
            << o.err << " consumed " << o.consumed << " out [" << vt::hex(o.out)
            << "] count " << o.count;
}

void put_wide(Bytes &out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void put_notations(Bytes &out, const Bytes &bytes, const char *marker) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char b : bytes) {
    for (char c :
         {marker[0], marker[1], '-', '-', kHex[b >> 4], kHex[b & 15]}) {
      put_wide(out, static_cast<unsigned char>(c));
    }
  }
}

struct Setup {
  int behavior;
  bool string_mode;
  bool first_unit;  // bom_checked still 0
  bool big_endian;  // byte order in use (after a mark)
  size_t room;
};

// What converting `in` (0 to 4 bytes) on a fresh descriptor must give.
Outcome model(const Bytes &in, const Setup &s) {
  const int b = s.behavior;
  auto fail = [](int err, uint64_t count) {
    return Outcome{F, err, 0, {}, count};
  };
  auto ok = [](size_t consumed, Bytes out, uint64_t count, int err = 0) {
    return Outcome{count, err, consumed, std::move(out), count};
  };
  if (in.empty()) return ok(0, {}, 0);
  if (in.size() < 4) {
    if (!(b & CONV_REPLACE_INVALID)) return fail(EINVAL, 0);
    if (s.room < 4) return fail(E2BIG, 1);
    return ok(in.size(), {0x3F, 0, 0, 0}, 1);
  }
  if (s.first_unit) {
    const Bytes be_mark = {0x00, 0x00, 0xFE, 0xFF};
    const Bytes le_mark = {0xFF, 0xFE, 0x00, 0x00};
    if (in == be_mark || in == le_mark) return ok(4, {}, 0);
  }
  const uint32_t v = s.big_endian ? static_cast<uint32_t>(in[0]) << 24 |
                                        in[1] << 16 | in[2] << 8 | in[3]
                                  : static_cast<uint32_t>(in[3]) << 24 |
                                        in[2] << 16 | in[1] << 8 | in[0];
  if (illegal(v)) {
    if (b & CONV_ILLEGAL_DISCARD) return ok(4, {}, 0, EILSEQ);
    if (b & CONV_ILLEGAL_REPLACE_HEX) {
      if (s.room < 96) return fail(E2BIG, 0);
      Bytes out;
      put_notations(out, in, "IL");
      return ok(4, out, 0, EILSEQ);
    }
    if (b & CONV_REPLACE_INVALID) {
      if (s.room < 16) return fail(E2BIG, 4);
      Bytes out;
      for (int i = 0; i < 4; ++i) put_wide(out, 0x3F);
      return ok(4, out, 4, EILSEQ);
    }
    return fail(EILSEQ, 0);
  }
  if (v == 0 && s.string_mode && !(b & CONV_IGNORE_NULL)) return ok(0, {}, 0);
  const Mapping m = map_code_point(v);
  if (m.kind == Kind::kMapped) {
    if (s.room < 4) return fail(E2BIG, 0);
    Bytes out;
    put_wide(out, m.pckwchar);
    return ok(4, out, 0);
  }
  if (b & CONV_NON_IDENTICAL_MASK) {
    // Counted on every attempt, also one that fails for lack of room.
    if (b & CONV_NON_IDENTICAL_DISCARD) return ok(4, {}, 1);
    if (b & CONV_NON_IDENTICAL_REPLACE_HEX) {
      if (s.room < 96) return fail(E2BIG, 1);
      Bytes out;
      put_notations(out, in, "NI");
      return ok(4, out, 1);
    }
    return ok(4, {}, 1);  // transliteration alone writes nothing
  }
  if (s.room < 4) return fail(E2BIG, m.kind == Kind::kNoEuc16 ? 1 : 0);
  return ok(4, {0x3F, 0, 0, 0}, 1);
}

Outcome convert(const Bytes &in, const Setup &s) {
  vt::Descriptor d(s.behavior);
  d->string_mode = s.string_mode ? 1 : 0;
  d->bom_checked = s.first_unit ? 0 : 1;
  d->little_endian = s.big_endian ? 0 : 1;
  const vt::Call c = vt::iconv_call(d.get(), in, s.room);
  EXPECT_TRUE(c.cursors_agree);
  EXPECT_TRUE(c.tail_untouched);
  return {c.result, c.err, c.consumed, c.out, d->irreversible_count};
}

Bytes unit_bytes(uint32_t v, bool big_endian) {
  Bytes b(4);
  for (int i = 0; i < 4; ++i) {
    b[static_cast<size_t>(i)] =
        static_cast<unsigned char>(v >> (big_endian ? 8 * (3 - i) : 8 * i));
  }
  return b;
}

// Compares one case; errno is compared only where the rules fix it.
testing::AssertionResult matches(const Bytes &in, const Setup &s) {
  Outcome want = model(in, s);
  Outcome got = convert(in, s);
  if (want.result != F && want.err == 0) got.err = 0;
  if (got == want) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "input [" << vt::hex(in) << "] behavior 0x" << std::hex
         << s.behavior << std::dec << " string " << s.string_mode << " first "
         << s.first_unit << " big-endian " << s.big_endian << " room " << s.room
         << "\n got " << got << "\nwant " << want;
}

// The first and the last unit of every range with its own handling, and
// the values right around them.
std::vector<uint32_t> boundary_values() {
  std::vector<uint32_t> v;
  for (uint32_t edge :
       {0x0u, 0x7Fu, 0xA1u, 0xDFu, 0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0xFEFFu,
        0xFFFEu, 0xFFFFu, 0x10000u, 0x10FFFFu, 0x110000u, 0xFFFE0000u,
        0xFEFF0000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    for (uint32_t d = 0; d < 3; ++d) {
      v.push_back(edge - d);
      v.push_back(edge + d);
    }
  }
  // 'I' and 'N', which begin notations, and characters of each kind.
  for (uint32_t u : {0x49u, 0x4Eu, 0x3Fu, 0x3042u, 0x2116u, 0x2170u, 0xE000u,
                     0xE3ACu, 0xFF61u, 0xA5u, 0xFF5Eu, 0x20ACu, 0x1F600u}) {
    v.push_back(u);
  }
  std::mt19937 rng(20261220);
  for (int i = 0; i < 60; ++i) v.push_back(static_cast<uint32_t>(rng()));
  return v;
}

// Every policy combination, both string modes, every byte-order state and
// the rooms around each write size, for the boundary values.
TEST(UnitModel, BoundaryValuesUnderEveryPolicy) {
  const size_t rooms[] = {0, 3, 4, 15, 16, 95, 96};
  for (uint32_t v : boundary_values()) {
    for (unsigned combo = 0; combo < 512; ++combo) {
      for (int state = 0; state < 3; ++state) {
        const bool first = state == 0;
        const bool big = state == 2;
        const Bytes in = unit_bytes(v, big);
        for (int string_mode = 0; string_mode < 2; ++string_mode) {
          for (size_t room : rooms) {
            ASSERT_TRUE(matches(
                in, {behavior_of(combo), string_mode == 1, first, big, room}));
          }
        }
      }
    }
  }
}

// Every BMP value, little- and big-endian, as the first unit and later,
// with the policies that tell the kinds of character apart and a room
// that is too short and one that is ample.
TEST(UnitModel, EveryBmpValue) {
  const int behaviors[] = {0, CONV_NON_IDENTICAL_REPLACE_HEX,
                           CONV_ILLEGAL_REPLACE_HEX | CONV_REPLACE_INVALID};
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    for (int behavior : behaviors) {
      for (size_t room : {size_t{3}, size_t{96}}) {
        ASSERT_TRUE(matches(unit_bytes(v, false),
                            {behavior, false, false, false, room}));
      }
    }
    ASSERT_TRUE(matches(unit_bytes(v, true), {0, false, false, true, 96}));
    ASSERT_TRUE(matches(unit_bytes(v, false), {0, true, true, false, 96}));
  }
}

// A sample of the supplementary planes and above.
TEST(UnitModel, SampleAbovePlane0) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t v = i % 2 ? 0x10000 + rng() % 0x100000 : rng();
    for (int behavior : {0, CONV_NON_IDENTICAL_DISCARD, CONV_ILLEGAL_DISCARD}) {
      ASSERT_TRUE(
          matches(unit_bytes(v, false), {behavior, false, false, false, 96}));
    }
  }
}

// Incomplete tails of one to three bytes: kept for more input, or replaced.
TEST(UnitModel, IncompleteTails) {
  for (const Bytes &tail : {Bytes{0x41}, Bytes{0x00, 0x00},
                            Bytes{0xFF, 0xFE, 0x00}, Bytes{0x00, 0xD8, 0x00}}) {
    for (unsigned combo = 0; combo < 512; ++combo) {
      for (size_t room : {size_t{0}, size_t{3}, size_t{4}}) {
        for (int first = 0; first < 2; ++first) {
          ASSERT_TRUE(matches(
              tail, {behavior_of(combo), false, first == 1, false, room}));
        }
      }
    }
  }
}

}  // namespace
