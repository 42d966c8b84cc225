// The --explain view of the way back: each wide-character unit alone
// through the loaded module, described with the module's own reader.
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <utility>

#include "explain.h"
#include "explain_info.h"
#include "explain_line.h"
#include "icvhost.h"
#include "vok_iconv.h"

namespace icvconv {

namespace {

constexpr size_t kUnit = VOK_UNIT_BYTES, kNotation = VOK_NOTATION_BYTES;

// Gives the module one unit, or one whole hex notation, per call, so that each line pairs an input
// with exactly what was written for it. The system iconv serves just to name the code point in
// UTF-8 output.
class wide_explain_stage final : public module_view {
 public:
  wide_explain_stage(icvh_t cd, int behavior, wide_form form, bool bytes_out)
      : module_view(cd),
        behavior_(behavior),
        form_(form),
        bytes_out_(bytes_out) {
    // A failed open is tolerated: written() then finds no code point and falls back to quoted text
    // or bytes.
    utf32_ = iconv_open("UTF-32LE", "UTF-8");
  }
  ~wide_explain_stage() override {
    if (utf32_ != reinterpret_cast<iconv_t>(-1)) iconv_close(utf32_);
  }

  step convert(const char *in, size_t n, char *out, size_t room,
               bool end) override;

 private:
  std::string written(const char *p, size_t n, bool counted);

  // The same word the module was opened with, so that the view groups notations under the restore
  // bits the module was given.
  int behavior_;
  wide_form form_;
  bool bytes_out_;  // the module writes the locale's bytes, not UTF-8
  iconv_t utf32_;
};

}  // namespace

std::string wide_unit_text(wide_form form, const unsigned char *p,
                           bool *legal) {
  char b[96];
  uint32_t v = vok_load_le32(p);
  uint16_t code = 0;
  *legal = explain_wide_read(form, p, &code);
  const char *name = form == wide_form::kPck ? "pckwchar" : "eucwchar";
  if (!*legal) {
    snprintf(b, sizeof b, "%s 0x%08X  illegal unit", name, v);
  } else if (form == wide_form::kPck) {
    // A code below 0x100 is a single byte: 0x41 prints as "SJIS 41", 0x82A0 as "SJIS 82 A0".
    if (code < 0x100)
      snprintf(b, sizeof b, "pckwchar 0x%04X  SJIS %02X", v, code);
    else
      snprintf(b, sizeof b, "pckwchar 0x%04X  SJIS %02X %02X", v, code >> 8,
               code & 0xFF);
  } else {
    snprintf(b, sizeof b, "eucwchar 0x%08X  code set %d  euc16 %04X", v,
             explain_euc_codeset(v), code);
  }
  return b;
}

namespace {

// What the module wrote for one unit, in words: the code point it wrote
// (read back by the system iconv), the bytes of a locale's byte form, or
// the text of a policy.
std::string wide_explain_stage::written(const char *p, size_t n, bool counted) {
  if (n == 0) return "nothing written";
  if (bytes_out_) return byte_text(p, n) + (counted ? " (counted)" : "");
  // Only a count of exactly one matters below. Six ASCII characters give 6, and output too long
  // for the array fails with E2BIG and leaves 0; both are then shown as text or bytes.
  uint32_t cps[8];
  size_t count = 0;
  if (utf32_ != reinterpret_cast<iconv_t>(-1)) {
    char *ip = const_cast<char *>(p);
    size_t il = n;
    char *op = reinterpret_cast<char *>(cps);
    size_t ol = sizeof cps;
    // Returns the descriptor to its initial state, so nothing from the previous unit carries over.
    iconv(utf32_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(utf32_, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0)
      count = (sizeof cps - ol) / kUnit;
  }
  char b[64];
  if (count == 1) {
    const auto *u = reinterpret_cast<const unsigned char *>(cps);
    uint32_t c = vok_load_le32(u);
    snprintf(b, sizeof b, "U+%04X", c);
    std::string s = b;
    // Control characters from U+0000 to U+001F and U+007F to U+009F get no quoted glyph, since
    // printing them raw could disturb the line; newline and tab are spelled as escapes.
    if (c == '\n')
      s += " '\\n'";
    else if (c == '\t')
      s += " '\\t'";
    else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0))
      s += " '" + std::string(p, n) + "'";
    if (c == 0xFFFD && counted) s += " (counted)";
    return s;
  }
  std::string text(p, n);
  // Works with either signedness of char: a byte from 0x80 up is negative and fails the first
  // test, or is above 0x7E and fails the second.
  bool ascii = true;
  for (char ch : text)
    if (ch < 0x20 || ch > 0x7E) ascii = false;
  if (ascii) return "\"" + text + "\"";
  return byte_text(p, n);
}

step wide_explain_stage::convert(const char *in, size_t n, char *out,
                                 size_t room, bool end) {
  step s;
  const bool restore = (behavior_ & CONV_RESTORE_HEX_MASK) != 0;
  while (s.used < n) {
    // Checked before the module is called, so no unit is consumed whose line has no room.
    if (room - s.made < kLineRoom) {
      s.why = stop::kFull;
      return s;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(in + s.used);
    size_t avail = n - s.used;
    // A unit split between two calls stays unconsumed until its remaining bytes arrive.
    if (avail < kUnit && !end) return s;
    size_t count = avail < kUnit ? avail : kUnit;
    char b[64];
    std::string line;
    bool legal = false;
    // The one to three leftover bytes still go to the module, so the verdict on them is its own.
    if (count < kUnit) {
      line = "bytes";
      for (size_t i = 0; i < count; ++i) {
        snprintf(b, sizeof b, " %02X", p[i]);
        line += b;
      }
      line += "  incomplete unit at end of input";
    } else {
      uint32_t v = vok_load_le32(p);
      bool notation = false;
      if (restore && vok_may_start_notation(v)) {
        // Fewer than 24 bytes cannot settle whether this is a notation, so wait for more;
        // otherwise one split between reads would be shown as separate units. At the end of input
        // it is treated as a plain unit.
        if (avail < kNotation && !end) return s;
        notation =
            avail >= kNotation && explain_wide_notation(form_, p, behavior_);
      }
      if (notation) {
        count = kNotation;
        line = "\"";
        for (size_t i = 0; i < kNotation; i += kUnit)
          line += static_cast<char>(p[i]);
        line += "\"  hex notation";
      } else {
        line = wide_unit_text(form_, p, &legal);
      }
    }
    char ob[kLineRoom];
    char *ip = const_cast<char *>(in + s.used);
    size_t il = count;
    char *op = ob;
    size_t ol = sizeof ob;
    size_t r = icvh_iconv(cd_, &ip, &il, &op, &ol);
    // Saved at once, because the string work that follows may change errno.
    int err = errno;
    // s.used is not advanced, so it still points at the refused unit.
    if (r == static_cast<size_t>(-1)) {
      put_refusal(s, out, std::move(line), err);
      return s;
    }
    // A legal unit the module counted is a code without a character (or,
    // to a locale's bytes, without a byte form).
    if (legal && r > 0)
      line += bytes_out_ ? "  no byte form" : "  no Unicode character";
    put_line(s, out, line + "  -> " + written(ob, sizeof ob - ol, r > 0));
    // Success without consuming anything would repeat the same unit forever.
    if (count - il == 0) {
      s.why = stop::kNoProgress;
      return s;
    }
    s.used += count - il;
  }
  return s;
}

}  // namespace

// Returns nullptr in two ways: *why stays untouched when the source is not a wide-character form,
// and is set when the target is unsupported or the module does not open.
std::unique_ptr<stage> make_wide_explain_stage(const std::string &to,
                                               const std::string &from,
                                               int behavior, std::string *why) {
  wide_form form;
  if (strcasecmp(from.c_str(), "wchar_t-PCK") == 0)
    form = wide_form::kPck;
  else if (strcasecmp(from.c_str(), "wchar_t-eucJP") == 0)
    form = wide_form::kEuc;
  else
    return nullptr;
  const char *bytes = form == wide_form::kPck ? "PCK" : "eucJP";
  const bool bytes_out = strcasecmp(to.c_str(), bytes) == 0;
  // Each form pairs only with its own byte encoding: wchar_t-PCK to eucJP is refused.
  if (strcasecmp(to.c_str(), "UTF-8") != 0 && !bytes_out) {
    *why = "--explain needs a module from " + from + " to UTF-8 or " + bytes;
    return nullptr;
  }
  icvh_t cd = icvh_open_attr(to.c_str(), from.c_str(), behavior);
  if (cd == reinterpret_cast<icvh_t>(-1)) {
    *why = icvh_last_error();
    return nullptr;
  }
  return std::make_unique<wide_explain_stage>(cd, behavior, form, bytes_out);
}

}  // namespace icvconv
