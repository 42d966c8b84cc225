// Conversion calls do not allocate. The executable interposes the C
// allocator, which the shared object reaches through its dynamic symbol
// lookup, and counts the calls made while a Counting scope is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus.h"
#include "test_util.h"

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t n, size_t size);
extern "C" void *__libc_realloc(void *p, size_t size);
extern "C" void __libc_free(void *p);

namespace {

struct Calls {
  long malloc = 0, calloc = 0, realloc = 0, free = 0;
  long allocations() const { return malloc + calloc + realloc; }
};

bool counting = false;
Calls calls;

// Counts the allocator calls made during its lifetime.
class Counting {
 public:
  Counting() {
    calls = Calls{};
    counting = true;
  }
  ~Counting() { counting = false; }
  Calls stop() {
    counting = false;
    return calls;
  }
};

}  // namespace

extern "C" void *malloc(size_t size) {
  if (counting) ++calls.malloc;
  return __libc_malloc(size);
}
extern "C" void *calloc(size_t n, size_t size) {
  if (counting) ++calls.calloc;
  return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t size) {
  if (counting) ++calls.realloc;
  return __libc_realloc(p, size);
}
extern "C" void free(void *p) {
  if (counting) ++calls.free;
  __libc_free(p);
}

namespace {

using vt::Bytes;

constexpr size_t kChars = 4096;

// A stream of everything that leaves the fast path: illegal units, a
// character beyond the BMP, one without euc16 code, one without PCK code,
// hex notations to restore, NULs, and an incomplete unit at the end.
Bytes trouble_stream() {
  Bytes b = vt::le32({0x41,   0xD800, 0x1F600,  0x20AC, 0xFF5E, 'I',
                      'L',    '-',    '-',      '4',    '1',    'N',
                      'I',    '-',    '-',      '3',    'F',    0x0000,
                      0x3042, 0xFFFE, 0x110000, 0xFEFF, 0x2116, 0x4E02});
  Bytes run = b;
  for (int i = 0; i < 40; ++i) b = vt::cat(b, run);
  b.push_back(0x42);
  b.push_back(0x00);
  return b;
}

struct Stream {
  std::string name;
  Bytes bytes;
};

std::vector<Stream> streams() {
  const corpus::Pools pools = corpus::make_pools();
  Bytes jp = corpus::le_bytes(corpus::japanese(pools, kChars, 1));
  Bytes be = vt::be32({0xFEFF});
  for (size_t i = 0; i < jp.size(); i += 4) {
    be.insert(be.end(), {jp[i + 3], jp[i + 2], jp[i + 1], jp[i]});
  }
  return {
      {"japanese", jp},
      {"japanese-big-endian", be},
      {"ascii", corpus::le_bytes(corpus::ascii(kChars, 2))},
      {"jis0212", corpus::le_bytes(corpus::jis0212(pools, kChars, 3))},
      {"trouble", trouble_stream()},
  };
}

// A host's loop with `room` bytes of output per call: drains the buffer on
// E2BIG, offers ample room once when a call could not make progress, skips
// an illegal unit, stops at an incomplete tail, and ends with the
// end-of-input call. Returns the allocator calls made in _icv_iconv and
// sets `left` to the input bytes not converted.
Calls convert_counted(void *cd, const Bytes &input, size_t room, size_t &left) {
  Bytes in = input;
  std::vector<unsigned char> out(4096 > room ? 4096 : room);
  char *ip = reinterpret_cast<char *>(in.data());
  size_t il = in.size();
  Counting counter;
  while (il > 0) {
    const size_t offer = room;
    char *op = reinterpret_cast<char *>(out.data());
    size_t ol = offer;
    const size_t before = il;
    const size_t r = _icv_iconv(cd, &ip, &il, &op, &ol);
    if (r != vt::kFail) continue;
    if (errno == EINVAL) break;
    if (il != before || ol != offer) continue;  // progress: drain, go on
    if (errno == E2BIG) {
      op = reinterpret_cast<char *>(out.data());
      ol = out.size();
      _icv_iconv(cd, &ip, &il, &op, &ol);
    } else if (errno == EILSEQ) {
      ip += 4;
      il -= 4;
    } else {
      ADD_FAILURE() << "unexpected errno " << errno;
      break;
    }
  }
  _icv_iconv(cd, nullptr, nullptr, nullptr, nullptr);
  left = il;
  return counter.stop();
}

const int kBehaviors[] = {
    0,
    CONV_IGNORE_NULL,
    CONV_REPLACE_INVALID,
    CONV_ILLEGAL_DISCARD,
    CONV_ILLEGAL_REPLACE_HEX,
    CONV_ILLEGAL_RESTORE_HEX,
    CONV_NON_IDENTICAL_DISCARD,
    CONV_NON_IDENTICAL_REPLACE_HEX,
    CONV_NON_IDENTICAL_RESTORE_HEX,
    CONV_NON_IDENTICAL_TRANSLIT,
    CONV_REPLACE_INVALID | CONV_ILLEGAL_REPLACE_HEX | CONV_ILLEGAL_RESTORE_HEX |
        CONV_NON_IDENTICAL_REPLACE_HEX | CONV_NON_IDENTICAL_RESTORE_HEX,
};

// Single call, a 4 KiB host buffer, room for one notation and a bit, and
// less than one character (every call through the scratch buffer).
const size_t kRooms[] = {size_t{1} << 20, 4096, 29, 3};

TEST(NoAllocation, ConversionCallsAllocateNothing) {
  const std::vector<Stream> all = streams();
  for (int behavior : kBehaviors) {
    void *cd = _icv_open_attr(behavior, nullptr);
    ASSERT_NE(cd, reinterpret_cast<void *>(-1));
    for (const Stream &s : all) {
      for (size_t room : kRooms) {
        SCOPED_TRACE("behavior 0x" + std::to_string(behavior) + ", " + s.name +
                     ", room " + std::to_string(room));
        size_t left = 0;
        const Calls c = convert_counted(cd, s.bytes, room, left);
        EXPECT_LE(left, 3u);  // at most the incomplete tail stays
        EXPECT_EQ(c.allocations(), 0);
        EXPECT_EQ(c.free, 0);
      }
    }
    _icv_close(cd);
  }
}

TEST(NoAllocation, StringConversionAllocatesOnlyItsDescriptor) {
  const std::vector<Stream> all = streams();
  for (int flags : {0, 1, 2, 3}) {
    for (const Stream &s : all) {
      // Whole stream (stops at a NUL, an illegal unit or the tail), a short
      // string, and too little output room (E2BIG).
      struct Case {
        size_t inlen, outlen;
      };
      const Case cases[] = {
          {s.bytes.size(), s.bytes.size() * 4}, {32, 32}, {s.bytes.size(), 6}};
      for (const Case &k : cases) {
        SCOPED_TRACE("flags " + std::to_string(flags) + ", " + s.name +
                     ", in " + std::to_string(k.inlen) + ", out " +
                     std::to_string(k.outlen));
        Bytes in(s.bytes.begin(), s.bytes.begin() + static_cast<long>(k.inlen));
        std::vector<unsigned char> out(k.outlen);
        size_t il = in.size();
        size_t ol = out.size();
        Counting counter;
        _icv_iconvstr(reinterpret_cast<char *>(in.data()), &il,
                      reinterpret_cast<char *>(out.data()), &ol, flags);
        const Calls c = counter.stop();
        EXPECT_EQ(c.malloc, 1);
        EXPECT_EQ(c.calloc + c.realloc, 0);
        EXPECT_EQ(c.free, 1);
      }
    }
  }
}

}  // namespace
