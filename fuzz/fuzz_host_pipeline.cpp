// The icvconv pipeline as a library: source encodings decoded by the system
// iconv (UTF-8, UTF-16LE, Shift_JIS, UTF-32 and UTF-16 with and without a
// byte-order mark, and the stateful UTF-7, ISO-2022-JP and ISO-2022-JP-3)
// into wchar_t-PCK or wchar_t-eucJP, and the way back from wchar_t-PCK or
// wchar_t-eucJP to UTF-8 or through the encoder stage to UTF-16LE,
// Shift_JIS, EUC-JP, ISO-2022-JP or UTF-7, with random policy options and a
// random buffer size, over random bytes. Checked: no sanitizer report, the
// stages chosen as for the program, the same output, exit status, error
// offset and count of irreversible conversions as a run whose buffer holds
// the whole input, and buffers that never grow (memory bounded by the
// buffer size).
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "fuzz_common.h"
#include "icvhost.h"
#include "options.h"
#include "output.h"
#include "pipeline.h"
#include "progress.h"
#include "pump.h"

namespace {

struct outcome {
  int status = -1;
  std::string out;
  uint64_t offset = 0;  // of the error, for exit 1
  unsigned long long irreversible = 0;
};

outcome convert(const icvconv::options &o, size_t bufsize,
                const std::string &input) {
  outcome r;
  icvconv::pipeline pl;
  std::string why;
  FUZZ_CHECK(icvconv::build_pipeline(o, &pl, &why));
  int in = memfd_create("fuzz-in", 0), out = memfd_create("fuzz-out", 0);
  FUZZ_CHECK(in >= 0 && out >= 0);
  FUZZ_CHECK(write(in, input.data(), input.size()) ==
             static_cast<ssize_t>(input.size()));
  lseek(in, 0, SEEK_SET);
  {
    icvconv::progress prog(false);
    icvconv::output sink(prog);
    int dup_out = dup(out);
    sink.use(dup_out, "fuzz output");
    const size_t stages = pl.stages.size();
    icvconv::pump p(std::move(pl.stages), bufsize, sink, prog, true);
    const size_t held = p.buffer_bytes();
    FUZZ_CHECK(held <= bufsize + 64 + stages * std::max<size_t>(bufsize, 1024));
    r.status = p.convert(in, "fuzz input");
    r.offset = p.error_offset();
    r.irreversible = p.irreversible();
    // Memory stays what it was at the start, whatever the input.
    FUZZ_CHECK(p.buffer_bytes() == held);
    FUZZ_CHECK(sink.close(true));
  }
  off_t len = lseek(out, 0, SEEK_END);
  r.out.resize(static_cast<size_t>(len));
  FUZZ_CHECK(pread(out, r.out.data(), r.out.size(), 0) == len);
  close(in);
  close(out);
  return r;
}

}  // namespace

// The modules of this build, as for the program's tests.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("ICV_MODULE_PATH", FUZZ_MODULE_DIR, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The module carries coverage counters that libFuzzer keeps using: one
  // descriptor held for the whole run keeps it loaded between inputs.
  static const icvh_t keep[] = {
      icvh_open("wchar_t-PCK", "UTF-32"), icvh_open("wchar_t-eucJP", "UTF-32"),
      icvh_open("UTF-8", "wchar_t-PCK"),  icvh_open("UTF-8", "wchar_t-eucJP"),
      icvh_open("wchar_t-PCK", "UTF-8"),  icvh_open("wchar_t-eucJP", "UTF-8")};
  for (icvh_t k : keep) FUZZ_CHECK(k != reinterpret_cast<icvh_t>(-1));
  fz::Input hdr(data, size);
  const uint8_t code = hdr.byte();
  const uint8_t pol = hdr.byte();
  const uint32_t buf = hdr.u16();
  static const char *const froms[] = {
      "UTF-8", "UTF-16LE",    "SHIFT_JIS",     "UTF-32",
      "UTF-7", "ISO-2022-JP", "ISO-2022-JP-3", "UTF-16"};
  icvconv::options o;
  o.from = froms[code % 8];
  o.to = (code & 0x08) ? "wchar_t-eucJP" : "wchar_t-PCK";
  if ((code & 0x40) != 0) {
    static const char *const tos[] = {"UTF-8",  "UTF-16LE",    "SHIFT_JIS",
                                      "EUC-JP", "ISO-2022-JP", "UTF-7"};
    o.from = (code & 0x80) ? "wchar_t-eucJP" : "wchar_t-PCK";
    o.to = tos[(code >> 2) % 6];
  }
  static const icvconv::policy illegal[] = {
      icvconv::policy::kFail, icvconv::policy::kDiscard, icvconv::policy::kHex,
      icvconv::policy::kReplace};
  static const icvconv::policy unmappable[] = {
      icvconv::policy::kReplace, icvconv::policy::kDiscard,
      icvconv::policy::kHex, icvconv::policy::kDrop, icvconv::policy::kFail};
  o.illegal = illegal[pol % 4];
  o.unmappable = unmappable[(pol >> 2) % 5];
  o.restore = (pol & 0x20) != 0;
  o.replace_incomplete = (pol & 0x40) != 0;
  std::string input(reinterpret_cast<const char *>(hdr.rest()),
                    hdr.rest_size());
  if (o.from == "UTF-32" && (code & 0x10) != 0)
    input.insert(0, (code & 0x20) ? std::string("\0\0\xFE\xFF", 4)
                                  : std::string("\xFF\xFE\0\0", 4));
  if (o.from == "UTF-16" && (code & 0x10) != 0)
    input.insert(0, (code & 0x20) ? "\xFE\xFF" : "\xFF\xFE");
  const size_t bufsize = 16 + buf % 4096;
  outcome small = convert(o, bufsize, input);
  outcome whole = convert(o, input.size() + 65536, input);
  FUZZ_CHECK(small.status == whole.status);
  FUZZ_CHECK(small.out == whole.out);
  FUZZ_CHECK(small.status == 0 || small.status == 1);
  FUZZ_CHECK(small.status == 0 || small.offset == whole.offset);
  FUZZ_CHECK(small.irreversible == whole.irreversible);
  FUZZ_CHECK(small.offset <= input.size());
  return 0;
}
