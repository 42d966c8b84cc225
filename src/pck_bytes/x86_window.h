// The constant tables the x86 kernels of PCK bytes share, built at compile
// time: the byte shuffles that pack the 16-bit lanes a mask selects.
#ifndef VOK_PCK_BYTES_X86_WINDOW_H
#define VOK_PCK_BYTES_X86_WINDOW_H

#include <cstddef>
#include <cstdint>

namespace vok::pck_bytes {

// Bytes per window of the AVX2 kernel.
inline constexpr size_t kWindow = 32;

// For each mask of eight 16-bit lanes, the byte shuffle that moves the
// selected lanes to the front in order (0x80 clears the rest).
struct PackWords {
  alignas(16) unsigned char control[256][16];
};

constexpr PackWords make_pack_words() {
  PackWords t{};
  for (uint32_t m = 0; m < 256; ++m) {
    size_t j = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      if ((m >> i & 1) == 0) continue;
      t.control[m][2 * j] = static_cast<unsigned char>(2 * i);
      t.control[m][2 * j + 1] = static_cast<unsigned char>(2 * i + 1);
      ++j;
    }
    for (; j < 8; ++j) {
      t.control[m][2 * j] = 0x80;
      t.control[m][2 * j + 1] = 0x80;
    }
  }
  return t;
}

inline constexpr PackWords kPackWords = make_pack_words();

}  // namespace vok::pck_bytes

#endif  // VOK_PCK_BYTES_X86_WINDOW_H
