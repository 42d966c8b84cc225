// The portable kernel of the wide-character to UTF-8 modules, the packed
// run of wchar/packed_run.h on tables of packed UTF-8: each module gives a
// lookup Entry(unit) that returns the packed UTF-8 of a unit the kernel may
// convert (legal, with a character that is neither U+FFFD nor a surrogate)
// and 0 for any other unit. Each module builds its table at compile time
// from its reader's own rule for a unit.
#ifndef VOK_UTF8_OUTPUT_PACKED_UTF8_RUN_H
#define VOK_UTF8_OUTPUT_PACKED_UTF8_RUN_H

#include "internal.h"
#include "utf8_output/utf8_kernel.h"
#include "utf8_output/wchar_to_utf8.h"
#include "wchar/packed_run.h"

namespace vok::wchar_to_utf8 {

// The UTF-8 of a code point of the BMP, packed: the bytes from bit 0 up and
// their number in bits 24 to 31; 0 for kNoMapping and for the code points
// the fast path must leave to the writer (U+FFFD is counted; a surrogate is
// no character).
constexpr uint32_t packed_utf8(uint16_t u) {
  if (!wchar_unicode::plain_code_point(u)) return 0;
  if (u <= 0x7Fu) return 1u << 24 | u;
  if (u <= 0x7FFu) {
    return 2u << 24 | (0x80u | (u & 0x3Fu)) << 8 | (0xC0u | (u >> 6));
  }
  return 3u << 24 | (0x80u | (u & 0x3Fu)) << 16 |
         (0x80u | ((u >> 6) & 0x3Fu)) << 8 | (0xE0u | (u >> 12));
}

// Units per block of the fast path.
inline constexpr size_t kBlock = 16;

// The source (wchar_to_utf8.h) of a module whose reader is Read, whose
// lookup of an accepted code is Decode and whose only kernel is the packed
// run over its table of packed UTF-8, Entry.
template <Reader Read, uint16_t (*Decode)(uint16_t),
          uint32_t (*Entry)(uint32_t)>
struct PackedSource {
  static constexpr Reader read = Read;
  static uint16_t decode(uint16_t code) { return Decode(code); }
  static Kernel kernel(Path path, size_t /*units*/) {
    return portable_kernel<Kernel, wide_input::packed_run<Entry, kBlock, 3>>(
        path);
  }
  static constexpr bool path_available(Path path) {
    return portable_path_available(path);
  }
};

}  // namespace vok::wchar_to_utf8

#endif  // VOK_UTF8_OUTPUT_PACKED_UTF8_RUN_H
