// _icv_iconv driven by a host loop: random behaviour word, random input
// pieces and output rooms, all taken from the fuzz input.
//
// Checked on every call: the cursors agree with the counts, output never
// exceeds the room and nothing past the reported output is touched, a
// failure leaves the cursors at the start of the failing unit, a success
// returns the running count. Every call is repeated on copies of the
// descriptor through the character-by-character path and through every
// kernel the CPU offers (the call itself takes the best of them), which
// must all do exactly the same. The stream as a whole must come out as one
// call over the whole input gives it, where splitting cannot legitimately
// change the outcome.
//
// Built for the UTF-32 to PCK module, and with FUZZ_EUC_FORWARD for the
// UTF-32 to EUC module, which runs the same loop with its own target.
#include <cerrno>
#include <cstring>

#include "fuzz_common.h"
#include "internal.h"
#include "kernel_report.h"
#ifdef FUZZ_EUC_FORWARD
#include "utf32_to_euc/conversion.h"
#else
#include "utf32_to_pck/conversion.h"
#endif

namespace {

// The module's conversion with the path as an argument, and its kernel
// set (kernel_report.h).
#ifdef FUZZ_EUC_FORWARD
constexpr auto kConvert = vok::utf32_to_euc::convert;
constexpr auto kAvailable = vok::utf32_to_euc::path_available;
constexpr const char *kKernelSet = "utf32_to_euc";
#else
constexpr auto kConvert = vok::utf32_to_pck::convert;
constexpr auto kAvailable = vok::utf32_to_pck::path_available;
constexpr const char *kKernelSet = "utf32_to_pck";
#endif

struct Outcome {
  fz::Bytes out;
  int err = 0;            // errno of the failure that ended the stream
  size_t offset = 0;      // input bytes consumed before the end
  bool nul_stop = false;  // ended at a NUL in string mode
};

constexpr unsigned char kFill = 0xA5;

struct CallResult {
  size_t res;
  int err;
  size_t consumed;
  size_t written;
  fz::Bytes outbuf;
};

// One call on exact-size copies of the buffers; checks the per-call
// properties and that the character-by-character path agrees.
CallResult checked_call(icv_state *cd, const fz::Bytes &input, size_t room) {
  fz::Bytes in = input;
  fz::Bytes outbuf(room, kFill);
  char *ip = reinterpret_cast<char *>(in.data());
  size_t inleft = in.size();
  char *op = reinterpret_cast<char *>(outbuf.data());
  size_t outleft = room;

  const icv_state before = *cd;
  icv_state slow_cd = before;
  fz::Bytes slow_in = input;
  fz::Bytes slow_out(room, kFill);
  char *sip = reinterpret_cast<char *>(slow_in.data());
  size_t sinleft = slow_in.size();
  char *sop = reinterpret_cast<char *>(slow_out.data());
  size_t soutleft = room;

  const uint64_t count0 = cd->irreversible_count;
  errno = 0;
  const size_t res = _icv_iconv(cd, &ip, &inleft, &op, &outleft);
  const int err = errno;
  errno = 0;
  const size_t sres = kConvert(&slow_cd, &sip, &sinleft, &sop, &soutleft,
                               vok::Path::kCharacters);
  const int serr = errno;

  const size_t consumed =
      static_cast<size_t>(ip - reinterpret_cast<char *>(in.data()));
  const size_t written =
      static_cast<size_t>(op - reinterpret_cast<char *>(outbuf.data()));
  FUZZ_CHECK(consumed <= input.size() && consumed + inleft == input.size());
  FUZZ_CHECK(written <= room && written + outleft == room);
  for (size_t i = written; i < room; ++i) FUZZ_CHECK(outbuf[i] == kFill);
  FUZZ_CHECK(cd->irreversible_count >= count0);
  if (res == static_cast<size_t>(-1)) {
    FUZZ_CHECK(err == E2BIG || err == EILSEQ || err == EINVAL);
    if (err == EINVAL) FUZZ_CHECK(inleft < 4);
  } else {
    FUZZ_CHECK(res == cd->irreversible_count);
    if (inleft != 0) {
      // Only a NUL in string mode stops a successful call early.
      FUZZ_CHECK(cd->string_mode == 1 &&
                 (cd->behavior & CONV_IGNORE_NULL) == 0 && inleft >= 4);
      FUZZ_CHECK(std::memcmp(ip, "\0\0\0\0", 4) == 0);
    }
  }

  // The character-by-character path.
  FUZZ_CHECK(sres == res);
  if (res == static_cast<size_t>(-1)) FUZZ_CHECK(serr == err);
  FUZZ_CHECK(sinleft == inleft && soutleft == outleft);
  FUZZ_CHECK(slow_out == outbuf);
  FUZZ_CHECK(std::memcmp(&slow_cd, cd, sizeof slow_cd) == 0);

  // _icv_iconv took the best kernel of this CPU; every kernel it has, from
  // the descriptor as it was before the call, must do the same.
  for (const vok::Path path : vok::kKernelPaths) {
    if (!kAvailable(path)) continue;
    icv_state k_cd = before;
    fz::Bytes k_in = input;
    fz::Bytes k_out(room, kFill);
    char *kip = reinterpret_cast<char *>(k_in.data());
    size_t kinleft = k_in.size();
    char *kop = reinterpret_cast<char *>(k_out.data());
    size_t koutleft = room;
    errno = 0;
    const size_t kres = kConvert(&k_cd, &kip, &kinleft, &kop, &koutleft, path);
    FUZZ_CHECK(kres == res);
    if (res == static_cast<size_t>(-1)) FUZZ_CHECK(errno == err);
    FUZZ_CHECK(kinleft == inleft && koutleft == outleft);
    FUZZ_CHECK(k_out == outbuf);
    FUZZ_CHECK(std::memcmp(&k_cd, cd, sizeof k_cd) == 0);
  }
  return {res, err, consumed, written, std::move(outbuf)};
}

Outcome whole(icv_state *cd, const fz::Bytes &input) {
  Outcome o;
  if (input.empty()) return o;
  const CallResult r = checked_call(cd, input, input.size() * 24 + 16);
  FUZZ_CHECK(r.res != static_cast<size_t>(-1) || r.err != E2BIG);
  o.out.assign(r.outbuf.begin(), r.outbuf.begin() + r.written);
  o.offset = r.consumed;
  if (r.res == static_cast<size_t>(-1)) {
    o.err = r.err;
  } else {
    o.nul_stop = r.consumed != input.size();
  }
  return o;
}

Outcome split(icv_state *cd, const fz::Bytes &input, fz::Rng &rng,
              bool whole_units, bool one_piece, bool &ran_out) {
  Outcome o;
  fz::Bytes pending;
  size_t fed = 0;
  while (true) {
    if (fed < input.size()) {
      size_t n = one_piece ? input.size() : 1 + rng.next() % 40;
      if (whole_units) n = (n + 3) / 4 * 4;
      if (n > input.size() - fed) n = input.size() - fed;
      pending.insert(pending.end(), input.begin() + fed,
                     input.begin() + fed + n);
      fed += n;
    }
    const bool last = fed == input.size();
    size_t room = 1 + rng.next() % 120;
    while (!pending.empty()) {
      const CallResult r = checked_call(cd, pending, room);
      o.out.insert(o.out.end(), r.outbuf.begin(), r.outbuf.begin() + r.written);
      pending.erase(pending.begin(), pending.begin() + r.consumed);
      o.offset += r.consumed;
      if (r.res != static_cast<size_t>(-1)) {
        if (!pending.empty()) {
          o.nul_stop = true;
          return o;
        }
        break;
      }
      if (r.err == E2BIG) {
        ran_out = true;
        // No progress: the unit needs more room than offered. No unit
        // needs more than four notations, 96 bytes.
        if (r.consumed == 0 && r.written == 0) {
          FUZZ_CHECK(room < 96);
          room *= 2;
        } else {
          room = 1 + rng.next() % 120;
        }
        continue;
      }
      if (r.err == EINVAL && !last) break;  // carry the tail
      o.err = r.err;
      return o;
    }
    if (last) return o;
  }
}

}  // namespace

// Every input runs through every kernel the CPU offers: they are the
// kernels this target ran.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  FUZZ_CHECK(vt::kernel_report::record_paths(kKernelSet, kAvailable));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fz::Input in(data, size);
  fz::Header h = fz::read_header(in);
  const fz::Bytes stream =
      fz::stream_from(in.rest(), in.rest_size(), (h.mode & 3) % 3, h.mode & 4);
  const bool string_mode = (h.mode & 8) != 0;

  auto open = [&]() { return fz::open_descriptor(h.behavior, string_mode); };

  icv_state *a = open();
  const Outcome expected = whole(a, stream);
  const uint64_t expected_count = a->irreversible_count;

  icv_state *b = open();
  bool ran_out = false;
  // A unit cut by a piece boundary is replaced at once under
  // CONV_REPLACE_INVALID, and a notation cut by one is not restored: such
  // streams are split at unit boundaries, or not at all.
  const Outcome got =
      split(b, stream, h.rng, (h.behavior & CONV_REPLACE_INVALID) != 0,
            (h.behavior & CONV_RESTORE_HEX_MASK) != 0, ran_out);
  FUZZ_CHECK(got.out == expected.out);
  FUZZ_CHECK(got.err == expected.err);
  FUZZ_CHECK(got.offset == expected.offset);
  FUZZ_CHECK(got.nul_stop == expected.nul_stop);
  // A character whose output did not fit may be counted again on the retry.
  if (!ran_out)
    FUZZ_CHECK(b->irreversible_count == expected_count);
  else
    FUZZ_CHECK(b->irreversible_count >= expected_count);

  // The end-of-input call resets the stream and nothing else.
  const uint64_t count = b->irreversible_count;
  char *null_in = nullptr;
  FUZZ_CHECK(_icv_iconv(b, &null_in, nullptr, nullptr, nullptr) == 0);
  FUZZ_CHECK(b->bom_checked == 0 && b->little_endian == 1);
  FUZZ_CHECK(b->replacement_char == 0x3F && b->irreversible_count == count);
  FUZZ_CHECK(b->behavior == static_cast<uint32_t>(h.behavior));

  _icv_close(a);
  _icv_close(b);
  return 0;
}
