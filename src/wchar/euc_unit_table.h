// A compile-time table of one value (32 bits unless a module asks for a
// narrower one) per EUC wide-character unit that
// __get_eucwchar builds (the tag and the low 14 bits, nothing else), for the
// fast paths of the modules that read eucwchar: block r of 16384 entries
// holds the units of tag r << 28 (code set 0, 2, 3 and 1), indexed by their
// low 14 bits. Only the units whose 7-bit fields hold bytes the code set
// uses can be legal, so only those are computed; the rest stay 0.
#ifndef VOK_WCHAR_EUC_UNIT_TABLE_H
#define VOK_WCHAR_EUC_UNIT_TABLE_H

#include <cstddef>
#include <cstdint>

#include "wchar/eucwchar.h"

namespace vok {

inline constexpr uint32_t kEucLowBits = 0x3FFFu;
inline constexpr size_t kEucBlock = kEucLowBits + 1;
static_assert(kEucTagCs2 >> 28 == 1 && kEucTagCs3 >> 28 == 2 &&
              kEucTagCs1 >> 28 == 3);

// One entry more than the four blocks, 0, lets a vector lane that reads
// more than one entry at the last index stay inside the table.
template <class T>
struct EucUnitTableOf {
  T v[4 * kEucBlock + 1];

  // The value of a unit; a unit with any other bit set reads the last entry
  // of code set 0, which is 0, so that the lookup needs no branch.
  constexpr T operator()(uint32_t unit) const {
    const uint32_t index = (unit >> 14 & 3 * kEucBlock) | (unit & kEucLowBits);
    return v[(unit & ~(kEucTagMask | kEucLowBits)) == 0 ? index : kEucLowBits];
  }
};

using EucUnitTable = EucUnitTableOf<uint32_t>;

// The table of Value(unit) over the units that may be legal.
template <class T, T (*Value)(uint32_t)>
constexpr EucUnitTableOf<T> make_euc_unit_table_of() {
  EucUnitTableOf<T> t{};
  for (uint32_t u = 0; u <= 0xFFu; ++u) t.v[u] = Value(u);
  for (uint32_t c = 0x21; c <= 0x7E; ++c) {
    t.v[1 * kEucBlock + c] = Value(kEucTagCs2 | c);
  }
  for (uint32_t b = 0x21; b <= 0x7E; ++b) {
    for (uint32_t c = 0x21; c <= 0x7E; ++c) {
      t.v[2 * kEucBlock + (b << 7 | c)] = Value(kEucTagCs3 | b << 7 | c);
      t.v[3 * kEucBlock + (b << 7 | c)] = Value(kEucTagCs1 | b << 7 | c);
    }
  }
  return t;
}

template <uint32_t (*Value)(uint32_t)>
constexpr EucUnitTable make_euc_unit_table() {
  return make_euc_unit_table_of<uint32_t, Value>();
}

}  // namespace vok

#endif  // VOK_WCHAR_EUC_UNIT_TABLE_H
