// Finding the characters' boundaries of a window of bytes in bit masks, for
// the byte input room's vector kernels.
#ifndef VOK_BYTE_INPUT_LEAD_BYTES_H
#define VOK_BYTE_INPUT_LEAD_BYTES_H

#include <cstdint>

namespace vok::byte_input {

// The lead bytes of a window of bytes that starts at a character boundary,
// in a locale whose characters are of one byte or of a lead byte and a
// second byte, from `maybe_lead`, the bytes that may begin a character of
// two bytes (bit i for byte i):
// each maximal run of such bytes starts at a boundary (the byte before is a
// single byte or a trail byte, or the window starts there), and in it the
// bytes at even offsets from its start are leads, those at odd offsets
// their trail bytes. Adding the run starts at even positions carries
// through exactly those runs, which tells the two kinds of run apart.
constexpr uint64_t lead_bytes(uint64_t maybe_lead) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  const uint64_t starts = maybe_lead & ~(maybe_lead << 1);
  const uint64_t carried = maybe_lead + (starts & kEven);
  const uint64_t even_runs = maybe_lead & ~carried;
  const uint64_t odd_runs = maybe_lead & carried;
  return (even_runs & kEven) | (odd_runs & ~kEven);
}

// The same byte by byte, for the check below.
constexpr uint64_t lead_bytes_one_by_one(uint64_t maybe_lead, int bits) {
  uint64_t leads = 0;
  for (int i = 0; i < bits;) {
    if ((maybe_lead >> i & 1) != 0) {
      leads |= uint64_t{1} << i;
      i += 2;
    } else {
      i += 1;
    }
  }
  return leads;
}

constexpr bool lead_bytes_agree(int bits) {
  for (uint64_t m = 0; m < (uint64_t{1} << bits); ++m) {
    if (lead_bytes(m) != lead_bytes_one_by_one(m, bits)) return false;
  }
  return true;
}
static_assert(lead_bytes_agree(12));
static_assert(lead_bytes(0xFFFFFFFFull) == 0x55555555ull &&
              lead_bytes(0xFFFFFFFEull) == 0xAAAAAAAAull);

}  // namespace vok::byte_input

#endif  // VOK_BYTE_INPUT_LEAD_BYTES_H
