// EUC wide characters in, EUC-JP bytes out: every unit through
// __read_eucwchar, whose euc16 code is written as the bytes of its code set
// (wchar/euc_bytes.h). A code-set-0 unit 0x8E, 0x8F or 0xA0-0xFF has no
// byte form (a byte stream would read it back as a lead byte or an illegal
// byte): it becomes '?' and is counted, or goes to the non-identical
// policy with its four bytes. The loop (wchar/wide_loop.h,
// byte_output/byte_writer.h) does the rest.
//
// The fast path looks each unit up in a table per code set, indexed by the
// unit's low 14 bits and built at compile time by the reader's own rule for
// a unit (wchar/euc_unit.h) and the encoder (wchar/euc_unit_table.h), for
// the units __get_eucwchar builds (no bit set that the reader ignores); any
// other unit goes to the reader.
#include "euc_wchar_to_bytes/conversion.h"

#include "byte_output/byte_writer.h"
#include "internal.h"
#include "wchar/euc_bytes.h"
#include "wchar/euc_unit.h"
#include "wchar/euc_unit_table.h"
#include "wchar/wide_loop.h"

namespace {

using vok::byte_output::entry;

constexpr uint32_t by_reader(uint32_t unit) {
  return entry<vok::euc_unit_to_euc16, vok::euc16_to_euc_bytes>(unit);
}

// The fast path's table (wchar/euc_unit_table.h): the packed bytes of every
// unit it covers by the reader's rule and the encoder, 0 where the reader
// rejects the unit or the code has no byte form.
constexpr vok::EucUnitTable kBytes = vok::make_euc_unit_table<by_reader>();

// The fast path's lookup: the packed bytes of a unit with no bit set but
// the tag and the low 14 bits (what __get_eucwchar builds), else 0.
constexpr uint32_t fast_entry(uint32_t unit) { return kBytes(unit); }
static_assert(kBytes.v[vok::kEucLowBits] == 0);
static_assert(fast_entry(0x30001222u) == (2u << 24 | 0xA2A4u));
static_assert(fast_entry(0x20001137u) == (3u << 24 | 0xB7A28Fu));
static_assert(fast_entry(0x85u) == (1u << 24 | 0x85u) &&
              fast_entry(0x8Eu) == 0);
static_assert(fast_entry(0x00200041u) == 0);

constexpr vok::RunKernel kernel_for(vok::Path path) {
  return vok::byte_output::portable_kernel_for<fast_entry, 3>(path);
}
using EucWriter =
    vok::byte_output::ByteWriter<__read_eucwchar, vok::euc16_to_euc_bytes,
                                 kernel_for>;

}  // namespace

VOK_DEFINE_MODULE(vok::euc_wchar_to_bytes,
                  ::vok::wide_input::convert<EucWriter>,
                  ::vok::portable_path_available)
