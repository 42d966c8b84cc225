// A wide-character reader (__read_pckwchar, or __read_eucwchar when built
// with FUZZ_EUC) driven in a loop the way a converter drives it.
//
// Checked on every call: after -1 the cursors are as at entry; after 4 the
// input moved by one unit, the output is untouched and the code is one the
// unit can give; after 0 the call made progress of one of the forms a
// policy or a restoration makes. Output never exceeds the room, and after a
// success nothing past the reported output is touched.
#include <cerrno>
#include <cstring>

#include "fuzz_common.h"

namespace {

constexpr unsigned char kFill = 0x5A;

uint32_t load_le32(const unsigned char *p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

#ifdef FUZZ_EUC
constexpr auto kRead = __read_eucwchar;
// The unit rebuilt from the code the EUC reader gave, with the bits the
// reader does not examine taken from the unit.
bool code_fits_unit(uint16_t code, uint32_t unit) {
  const uint32_t ignored = unit & 0xCFE00000u;
  uint32_t rebuilt;
  if (code >= 0x1080 && code <= 0x10FF) {
    rebuilt = code - 0x1000u;
  } else if (code <= 0x7F) {
    rebuilt = code;
  } else if (code >= 0xA1 && code <= 0xFE) {
    rebuilt = __get_eucwchar(2, code, 0);
  } else if ((code & 0x8080) == 0x8080) {
    rebuilt = __get_eucwchar(1, code >> 8, code & 0xFF);
  } else if ((code & 0x8080) == 0x8000) {
    rebuilt = __get_eucwchar(3, code >> 8, code & 0xFF);
  } else {
    return false;
  }
  return (rebuilt | ignored) == unit;
}
#else
constexpr auto kRead = __read_pckwchar;
bool code_fits_unit(uint16_t code, uint32_t unit) {
  const unsigned type = code <= 0x7F ? 0 : code <= 0xFF ? 1 : 2;
  if (type == 1 && (code < 0xA1 || code > 0xDF)) return false;
  const int trail = code & 0xFF;
  if (type == 2 &&
      !((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))) {
    return false;
  }
  return __get_pckwchar(type, type == 2 ? code >> 8 : code, trail) == unit;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fz::Input hdr(data, size);
  const int behavior = fz::behavior_from(hdr.u16());
  size_t room = hdr.byte() % 128;
  const fz::Bytes input(hdr.rest(), hdr.rest() + hdr.rest_size());

  auto *cd = static_cast<icv_state *>(_icv_open_attr(behavior, nullptr));
  FUZZ_CHECK(cd != reinterpret_cast<icv_state *>(-1));

  fz::Bytes buf = input;  // exact size, so an overread is seen
  unsigned char *in = buf.data();
  size_t inleft = buf.size();
  while (inleft > 0) {
    fz::Bytes outbuf(room, kFill);
    unsigned char *const in0 = in;
    const size_t inleft0 = inleft;
    unsigned char *out = outbuf.data();
    size_t outleft = room;
    const uint64_t count0 = cd->irreversible_count;
    uint16_t code = 0xBEEF;
    errno = 0;
    const ssize_t r = kRead(&code, &in, &inleft, &out, &outleft, cd);
    const int err = errno;
    const size_t consumed = static_cast<size_t>(in - in0);
    const size_t written = static_cast<size_t>(out - outbuf.data());
    FUZZ_CHECK(consumed <= inleft0 && consumed + inleft == inleft0);
    FUZZ_CHECK(written <= room && written + outleft == room);
    // A failed policy write may leave bytes past the caller's output
    // pointer, which are not output; a success leaves nothing there.
    if (r != -1) {
      for (size_t i = written; i < room; ++i) FUZZ_CHECK(outbuf[i] == kFill);
    }
    FUZZ_CHECK(cd->irreversible_count >= count0);

    if (r == -1) {
      FUZZ_CHECK(consumed == 0 && written == 0);
      FUZZ_CHECK(err == E2BIG || err == EILSEQ || err == EINVAL);
      if (err == EINVAL) {
        FUZZ_CHECK(inleft < 4 && (behavior & CONV_REPLACE_INVALID) == 0);
        break;
      }
      if (err == EILSEQ) {
        FUZZ_CHECK((behavior & CONV_ILLEGAL_POLICY_MASK) == 0);
        break;
      }
      // E2BIG: nothing a reader writes for one unit needs more than 96.
      FUZZ_CHECK(room < 96);
      room = room * 2 + 1;
      continue;
    }
    if (r == 4) {
      FUZZ_CHECK(consumed == 4 && written == 0);
      FUZZ_CHECK(code_fits_unit(code, load_le32(in0)));
      FUZZ_CHECK(cd->irreversible_count == count0);
      continue;
    }
    FUZZ_CHECK(r == 0);
    FUZZ_CHECK(code == 0xBEEF);  // not written without a character
    if (consumed < 4) {
      // Incomplete tail replaced by one replacement character.
      FUZZ_CHECK(inleft0 < 4 && inleft == 0 && written == 4);
      FUZZ_CHECK(std::memcmp(outbuf.data(), "?\0\0\0", 4) == 0);
      FUZZ_CHECK(cd->irreversible_count == count0 + 1);
    } else if (consumed == 24) {
      // A restored notation: one raw byte, named by the two digits.
      FUZZ_CHECK((behavior & CONV_RESTORE_HEX_MASK) != 0 && written == 1);
      const uint32_t u0 = load_le32(in0);
      FUZZ_CHECK(u0 == 'I' || u0 == 'N');
      auto digit = [](uint32_t v) {
        return v >= '0' && v <= '9'   ? int(v - '0')
               : v >= 'A' && v <= 'F' ? int(v - 'A' + 10)
                                      : -1;
      };
      const int hi = digit(load_le32(in0 + 16));
      const int lo = digit(load_le32(in0 + 20));
      FUZZ_CHECK(hi >= 0 && lo >= 0 && outbuf[0] == hi * 16 + lo);
    } else {
      // An illegal unit handled by policy: errno stays EILSEQ.
      FUZZ_CHECK(consumed == 4 && err == EILSEQ);
      FUZZ_CHECK((behavior & CONV_ILLEGAL_POLICY_MASK) != 0);
      if (behavior & CONV_ILLEGAL_DISCARD) {
        FUZZ_CHECK(written == 0);
      } else if (behavior & CONV_ILLEGAL_REPLACE_HEX) {
        FUZZ_CHECK(written == 96);
        for (int i = 0; i < 4; ++i) {
          static const char kHex[] = "0123456789ABCDEF";
          const unsigned char b = in0[i];
          const char note[6] = {'I', 'L', '-', '-', kHex[b >> 4], kHex[b & 15]};
          for (int k = 0; k < 6; ++k) {
            FUZZ_CHECK(load_le32(outbuf.data() + 24 * i + 4 * k) ==
                       static_cast<unsigned char>(note[k]));
          }
        }
      } else {
        FUZZ_CHECK(written == 16 && cd->irreversible_count == count0 + 4);
        for (int i = 0; i < 4; ++i) {
          FUZZ_CHECK(load_le32(outbuf.data() + 4 * i) == 0x3F);
        }
      }
    }
  }
  _icv_close(cd);
  return 0;
}
