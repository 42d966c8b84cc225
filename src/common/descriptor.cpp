// Descriptor allocation, control requests and release, shared by every
// module of the family (opening and reset: open_reset.cpp).
#include <cerrno>
#include <cstdlib>

#include "internal.h"

extern "C" {

icv_state *__icv_open_attr(int behavior) {
  auto *cd = static_cast<icv_state *>(std::malloc(sizeof(icv_state)));
  if (cd == nullptr) {
    errno = ENOMEM;
    return reinterpret_cast<icv_state *>(-1);
  }
  cd->shift_state = 0;
  cd->reserved = 0;
  cd->bom_checked = 0;
  cd->little_endian = 0;
  cd->irreversible_count = 0;
  cd->behavior = static_cast<uint32_t>(behavior);
  cd->replacement_char = 0;
  cd->indicator = 0;
  cd->string_mode = 0;
  cd->esc_history = nullptr;
  return cd;
}

void *_icv_open(void) { return _icv_open_attr(0, nullptr); }

void _icv_close(void *cd) {
  if (cd == nullptr) {
    errno = EBADF;
    return;
  }
  std::free(cd);
}

int _icv_iconvctl(void *handle, int request, void *arg) {
  auto *cd = static_cast<icv_state *>(handle);
  auto *value = static_cast<int32_t *>(arg);
  // Compared unsigned, so negative requests fall in with those above 7.
  const auto req = static_cast<unsigned>(request);
  // Requests 1 to 5 and 7 read or write the argument: a null one is
  // refused before anything changes.
  if (value == nullptr && req >= ICV_CTL_GET_BEHAVIOR &&
      req <= ICV_CTL_GET_INDICATOR && req != ICV_CTL_SET_TRANSLIT) {
    errno = EINVAL;
    return -1;
  }
  switch (req) {
    case ICV_CTL_GET_BEHAVIOR:
      *value = static_cast<int32_t>(cd->behavior);
      return static_cast<int>(cd->behavior);
    case ICV_CTL_GET_DISCARD:
      *value = (cd->behavior & CONV_DISCARD_MASK) != 0 ? 1 : 0;
      return 0;
    case ICV_CTL_GET_TRANSLIT:
      *value = (cd->behavior & CONV_NON_IDENTICAL_TRANSLIT) != 0 ? 1 : 0;
      return 0;
    case ICV_CTL_SET_BEHAVIOR:
      cd->behavior = static_cast<uint32_t>(*value);
      return 0;
    case ICV_CTL_SET_DISCARD:
      // Switching discard on replaces the whole word; switching it off
      // clears only the two discard bits.
      if (*value != 0) {
        cd->behavior = CONV_DISCARD_MASK;
      } else {
        cd->behavior &= ~static_cast<uint32_t>(CONV_DISCARD_MASK);
      }
      return 0;
    case ICV_CTL_SET_TRANSLIT:
      errno = ENOTSUP;
      return -1;
    case ICV_CTL_GET_INDICATOR:
      *value = cd->indicator;
      return 0;
    default:
      return 0;
  }
}

}  // extern "C"
