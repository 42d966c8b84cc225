// EUC wide characters in, EUC-JP bytes out: every unit through
// __read_eucwchar, whose euc16 code is written as the bytes of its code set
// (wchar/euc_bytes.h). A code-set-0 unit 0x8E, 0x8F or 0xA0-0xFF has no
// byte form (a byte stream would read it back as a lead byte or an illegal
// byte): it becomes '?' and is counted, or goes to the non-identical
// policy with its four bytes. The loop (byte_output/wide_loop.h) does the
// rest.
//
// The fast path computes the bytes of each unit without a branch on its
// code set, for the units __get_eucwchar builds (no bit set that the reader
// ignores) other than the code-set-0 bytes 0x80 to 0xFF, which it leaves
// to the reader; compile-time checks tie it to the reader's own rule for a
// unit (wchar/euc_unit.h).
#include "euc_wchar_to_bytes/conversion.h"

#include "byte_output/wide_loop.h"
#include "internal.h"
#include "wchar/euc_bytes.h"
#include "wchar/euc_unit.h"

namespace {

constexpr bool graphic7(uint32_t v) { return v - 0x21u < 0x5Eu; }

// The fast path's lookup: the packed bytes of a unit it may convert, else
// 0. The bytes of each code set are computed and masks on the tag pick one,
// so that mixed text costs no mispredicted branch.
constexpr uint32_t fast_entry(uint32_t unit) {
  // 0 code set 0, 1 code set 2 (SS2), 2 code set 3 (SS3), 3 code set 1.
  const uint32_t tag = unit >> 28 & 3u;
  const uint32_t b = unit >> 7 & 0x7Fu;
  const uint32_t c = unit & 0x7Fu;
  const uint32_t g1 = b | 0x80u;
  const uint32_t g2 = c | 0x80u;
  const uint32_t m0 = 0u - static_cast<uint32_t>(tag == 0);
  const uint32_t m2 = 0u - static_cast<uint32_t>(tag == 1);
  const uint32_t m3 = 0u - static_cast<uint32_t>(tag == 2);
  const uint32_t lead = (m2 & vok::kEucSs2) | (~m2 & g1);
  const uint32_t two = 2u << 24 | g2 << 8 | lead;
  const uint32_t three = 3u << 24 | g2 << 16 | g1 << 8 | vok::kEucSs3;
  const uint32_t one = 1u << 24 | c;
  const uint32_t bytes = (m0 & one) | (m3 & three) | (~(m0 | m3) & two);
  // Bitwise on 0 and 1, so that no test branches.
  const uint32_t clean = (unit & 0xCFFFC000u) == 0;
  const uint32_t gb = graphic7(b);
  const uint32_t gc = graphic7(c);
  const uint32_t two_fields = (tag & 2u) != 0;
  const uint32_t fields = (two_fields & gb & gc) |
                          ((two_fields ^ 1u) & static_cast<uint32_t>(b == 0) &
                           (static_cast<uint32_t>(tag == 0) | gc));
  return bytes & (0u - (clean & fields));
}

constexpr bool follows_reader(uint32_t unit) {
  const uint32_t e = fast_entry(unit);
  return e == 0 || e == vok::byte_output::entry<vok::euc_unit_to_euc16,
                                                vok::euc16_to_euc_bytes>(unit);
}
// A quarter of the low 14 bits at a time, which keeps each evaluation
// within a compiler's limit on compile-time work.
constexpr bool entries_follow_reader(uint32_t tag, uint32_t quarter) {
  for (uint32_t low = quarter << 12; low < (quarter + 1) << 12; ++low) {
    if (!follows_reader(tag | low) || !follows_reader(tag | low | 0x200000u)) {
      return false;
    }
  }
  return true;
}
static_assert(entries_follow_reader(0, 0));
static_assert(entries_follow_reader(0, 1));
static_assert(entries_follow_reader(0, 2));
static_assert(entries_follow_reader(0, 3));
static_assert(entries_follow_reader(vok::kEucTagCs1, 0));
static_assert(entries_follow_reader(vok::kEucTagCs1, 1));
static_assert(entries_follow_reader(vok::kEucTagCs1, 2));
static_assert(entries_follow_reader(vok::kEucTagCs1, 3));
static_assert(entries_follow_reader(vok::kEucTagCs2, 0));
static_assert(entries_follow_reader(vok::kEucTagCs2, 1));
static_assert(entries_follow_reader(vok::kEucTagCs2, 2));
static_assert(entries_follow_reader(vok::kEucTagCs2, 3));
static_assert(entries_follow_reader(vok::kEucTagCs3, 0));
static_assert(entries_follow_reader(vok::kEucTagCs3, 1));
static_assert(entries_follow_reader(vok::kEucTagCs3, 2));
static_assert(entries_follow_reader(vok::kEucTagCs3, 3));
static_assert(fast_entry(0x30001222u) == (2u << 24 | 0xA2A4u));

}  // namespace

namespace vok {

size_t euc_wchar_to_bytes(icv_state *cd, char **inbuf, size_t *inbytesleft,
                          char **outbuf, size_t *outbytesleft, bool fast) {
  return byte_output::convert<__read_eucwchar, euc16_to_euc_bytes, fast_entry,
                              3>(cd, inbuf, inbytesleft, outbuf, outbytesleft,
                                 fast);
}

}  // namespace vok

extern "C" size_t _icv_iconv(void *handle, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::euc_wchar_to_bytes(static_cast<icv_state *>(handle), inbuf,
                                 inbytesleft, outbuf, outbytesleft, true);
}
