// PCK wide characters in, PCK bytes out: every unit through
// __read_pckwchar, whose code is the Shift_JIS code (the inverse of the
// arithmetic of vok_pckwchar.h), written as its one or two bytes. Every
// legal unit has its bytes, so nothing is non-identical here; the loop
// (wchar/wide_loop.h, byte_output/byte_writer.h) does the rest.
//
// The fast path looks each unit up in a flat table of the packed bytes of
// every pckwchar value, built at compile time by the reader's own rule for
// a unit (wchar/pck_unit.h), with one entry past the last value where every
// larger unit is looked up.
#include "pck_wchar_to_bytes/conversion.h"

#include "byte_output/byte_writer.h"
#include "internal.h"
#include "vok_pckwchar.h"
#include "wchar/pck_unit.h"
#include "wchar/wide_loop.h"

namespace {

// A single byte, or the lead byte then the trail byte, packed.
constexpr uint32_t sjis_bytes(uint32_t sjis) {
  return sjis <= 0xFFu ? 1u << 24 | sjis
                       : 2u << 24 | (sjis & 0xFFu) << 8 | sjis >> 8;
}
static_assert(sjis_bytes(0x82A0) == (2u << 24 | 0xA082u));

// The fast path's table: the packed bytes of every pckwchar value by the
// reader's own rule and the encoder, 0 for an illegal unit, and one 0 past
// the last value, where every larger unit is looked up.
struct ByteTable {
  uint32_t v[VOK_PCKWCHAR_LAST + 2];
};

constexpr ByteTable make_bytes() {
  ByteTable t{};
  for (uint32_t w = 0; w <= VOK_PCKWCHAR_LAST + 1; ++w) {
    t.v[w] = vok::byte_output::entry<vok::pck_unit_to_sjis, sjis_bytes>(w);
  }
  return t;
}

constexpr ByteTable kBytes = make_bytes();
static_assert(kBytes.v[VOK_PCKWCHAR_LAST + 1] == 0);

// The fast path's lookup: the packed bytes of a legal unit, else 0.
constexpr uint32_t fast_entry(uint32_t unit) {
  return kBytes.v[unit <= VOK_PCKWCHAR_LAST ? unit : VOK_PCKWCHAR_LAST + 1];
}

// Every unit past the last value reads the 0 past the table's end.
static_assert(fast_entry(0x3C7Au) == 0 && fast_entry(0xFFFFFFFFu) == 0);
static_assert(fast_entry(0x0260u) == (2u << 24 | 0xA082u));

using PckWriter =
    vok::byte_output::ByteWriter<__read_pckwchar, sjis_bytes, fast_entry, 2>;

}  // namespace

VOK_DEFINE_MODULE(vok::pck_wchar_to_bytes,
                  ::vok::wide_input::convert<PckWriter>,
                  PckWriter::path_available)
