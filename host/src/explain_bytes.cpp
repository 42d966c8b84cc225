// The --explain view of a locale's bytes (PCK, eucJP) to its wide
// characters: each character alone through the loaded module, the bytes
// it took and the wide character it wrote, described with the module's own
// reader.
#include <errno.h>
#include <strings.h>

#include <utility>

#include "explain.h"
#include "explain_info.h"
#include "explain_line.h"
#include "icvhost.h"
#include "vok_iconv.h"

namespace icvconv {

namespace {

constexpr size_t kUnit = VOK_UNIT_BYTES;
constexpr size_t kLongest = 3;  // bytes of the longest character
constexpr size_t kNotation = VOK_NOTATION_UNITS;  // bytes of a notation

class bytes_explain_stage final : public module_view {
 public:
  bytes_explain_stage(icvh_t cd, icvh_t probe, int behavior, wide_form form)
      : module_view(cd), probe_(probe), behavior_(behavior), form_(form) {}
  ~bytes_explain_stage() override { icvh_close(probe_); }

  step convert(const char *in, size_t n, char *out, size_t room,
               bool end) override;

 private:
  struct call_result {
    size_t used = 0, made = 0;
    size_t r = 0;
    int err = 0;
  };
  static call_result call(icvh_t cd, const char *in, size_t n, char *out,
                          size_t room);
  std::string written(const char *p, size_t n);

  icvh_t probe_;  // the same module without policies
  int behavior_;
  wide_form form_;
};

bytes_explain_stage::call_result bytes_explain_stage::call(icvh_t cd,
                                                           const char *in,
                                                           size_t n, char *out,
                                                           size_t room) {
  call_result c;
  char *ip = const_cast<char *>(in);
  size_t il = n;
  char *op = out;
  size_t ol = room;
  c.r = icvh_iconv(cd, &ip, &il, &op, &ol);
  c.err = errno;
  c.used = n - il;
  c.made = room - ol;
  return c;
}

// What the module wrote for one character: its wide characters (one, or a
// policy's several), or a restored byte.
std::string bytes_explain_stage::written(const char *p, size_t n) {
  if (n == 0) return "nothing written";
  if (n % kUnit != 0) return "raw " + byte_text(p, n);
  std::string s;
  for (size_t i = 0; i < n; i += kUnit) {
    bool legal = false;
    s += (i ? ", " : "") +
         wide_unit_text(form_, reinterpret_cast<const unsigned char *>(p + i),
                        &legal);
  }
  return s;
}

step bytes_explain_stage::convert(const char *in, size_t n, char *out,
                                  size_t room, bool end) {
  step s;
  const bool restore = (behavior_ & CONV_RESTORE_HEX_MASK) != 0;
  char ob[kLineRoom / 2];
  while (s.used < n) {
    if (room - s.made < kLineRoom) {
      s.why = stop::kFull;
      return s;
    }
    const char *p = in + s.used;
    const size_t avail = n - s.used;
    // A character may go on in the next buffer, a notation too.
    const bool may_notate = restore && (*p == 'I' || *p == 'N');
    if (!end && avail < (may_notate ? kNotation : kLongest)) return s;
    call_result c;
    std::string note;
    // A restored notation: six bytes taken, one raw byte written.
    if (may_notate && avail >= kNotation) {
      c = call(cd_, p, kNotation, ob, kUnit);
      if (c.used == kNotation && c.made < kUnit) note = "  hex notation";
    }
    size_t fed = kNotation;
    if (note.empty()) {
      // The bytes of one character, by a descriptor of the module without
      // policies (with a policy a cut character would be replaced): the
      // fewest it takes, or refuses as illegal; then the module's own
      // call on them.
      for (fed = 1; fed < avail && fed < kLongest; ++fed) {
        call_result t = call(probe_, p, fed, ob, sizeof ob);
        if (t.used > 0 || t.r != static_cast<size_t>(-1) || t.err != EINVAL)
          break;
      }
      c = call(cd_, p, fed, ob, sizeof ob);
    }
    std::string line = note.empty()
                           ? byte_text(p, c.used ? c.used : fed)
                           : "\"" + std::string(p, kNotation) + "\"" + note;
    if (c.r == static_cast<size_t>(-1) && c.used == 0) {
      put_refusal(s, out, std::move(line), c.err);
      return s;
    }
    put_line(s, out, line + "  -> " + written(ob, c.made));
    if (c.used == 0) {
      s.why = stop::kNoProgress;
      return s;
    }
    s.used += c.used;
  }
  return s;
}

}  // namespace

std::unique_ptr<stage> make_bytes_explain_stage(const std::string &to,
                                                const std::string &from,
                                                int behavior,
                                                std::string *why) {
  wide_form form;
  if (strcasecmp(from.c_str(), "PCK") == 0 &&
      strcasecmp(to.c_str(), "wchar_t-PCK") == 0)
    form = wide_form::kPck;
  else if (strcasecmp(from.c_str(), "eucJP") == 0 &&
           strcasecmp(to.c_str(), "wchar_t-eucJP") == 0)
    form = wide_form::kEuc;
  else
    return nullptr;
  const icvh_t none = reinterpret_cast<icvh_t>(-1);
  icvh_t cd = icvh_open_attr(to.c_str(), from.c_str(), behavior);
  icvh_t probe =
      cd == none ? none : icvh_open_attr(to.c_str(), from.c_str(), 0);
  if (probe == none) {
    *why = icvh_last_error();
    if (cd != none) icvh_close(cd);
    return nullptr;
  }
  return std::make_unique<bytes_explain_stage>(cd, probe, behavior, form);
}

}  // namespace icvconv
