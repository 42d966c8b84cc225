// EUC-JP bytes in, EUC wide characters out, with no Unicode in between:
// each character's eucwchar is built from its code set and bytes
// (wchar/euc_bytes.h, by the builder behind __get_eucwchar), so every
// character of the four code sets comes through, cells without a Unicode
// character included.
//
// An ill-formed sequence is its maximal subpart: the longest prefix that
// could begin a character (a first byte, or 0x8F and one byte 0xA1-0xFE),
// reported to the illegal-input policy byte by byte; the byte that ended it
// is read afresh. 0xA0 and 0xFF are illegal alone. A well-formed prefix at
// the end of the buffer is a cut character. The loop
// (byte_input/byte_loop.h) does the rest.
#include "euc_bytes_to_wchar/conversion.h"

#include "byte_input/byte_loop.h"
#include "internal.h"
#include "wchar/euc_bytes.h"

namespace {

using vok::byte_input::ByteChar;

constexpr ByteChar euc_char(const unsigned char *p, size_t n) {
  const size_t len = vok::euc_length(p[0]);
  if (len == 0) return {ByteChar::kIllegal, 1, 0};
  for (size_t i = 1; i < len; ++i) {
    if (i == n) return {ByteChar::kIncomplete, 0, 0};
    if (!vok::is_euc_graphic(p[i])) {
      return {ByteChar::kIllegal, static_cast<uint8_t>(i), 0};
    }
  }
  return {ByteChar::kCharacter, static_cast<uint8_t>(len),
          vok::euc_bytes_to_eucwchar(p, len)};
}

// The fast path's step: the byte rule itself on the three bytes that are
// readable there (selecting the code set by masks cost more than the
// branches it saved on Japanese text).
constexpr vok::byte_input::Step euc_step(const unsigned char *p) {
  const ByteChar c = euc_char(p, vok::byte_input::kLookahead);
  return {c.wide, c.kind == ByteChar::kCharacter ? c.len : 0u};
}

static_assert(vok::byte_input::steps_follow_rule<euc_char, euc_step>(0xA1));
static_assert(vok::byte_input::steps_follow_rule<euc_char, euc_step>(0x41));

// HIRAGANA LETTER A (A4 A2), and 8F A2 41: the maximal subpart 8F A2.
constexpr unsigned char kA[] = {0xA4, 0xA2}, kCut[] = {0x8F, 0xA2, 0x41};
static_assert(euc_char(kA, 2).wide == 0x30001222);
static_assert(euc_char(kCut, 3).kind == ByteChar::kIllegal &&
              euc_char(kCut, 3).len == 2);
static_assert(euc_char(kCut, 2).kind == ByteChar::kIncomplete);

constexpr vok::RunKernel kernel_for(vok::Path path) {
  return vok::byte_input::portable_kernel_for<euc_char, euc_step>(path);
}

}  // namespace

VOK_DEFINE_MODULE(vok::euc_bytes_to_wchar,
                  (::vok::byte_input::convert<euc_char, kernel_for>),
                  ::vok::portable_path_available)
