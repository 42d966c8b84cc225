// The --explain view: each UTF-32 unit alone through the loaded module,
// described with the module's own reader and mapping code.
#include "explain.h"

#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <utility>

#include "explain_info.h"
#include "explain_line.h"
#include "icvhost.h"
#include "vok_iconv.h"

namespace icvconv {

namespace {

constexpr size_t kUnit = VOK_UNIT_BYTES;

// Room kept free for one line.

class explain_stage final : public stage {
 public:
  explain_stage(icvh_t cd, int behavior, bool host_mark, bool euc)
      : cd_(cd),
        behavior_(behavior),
        host_mark_(host_mark),
        mark_due_(host_mark),
        euc_(euc) {
    utf8_ = iconv_open("UTF-8", "UTF-32LE");
  }
  ~explain_stage() override {
    icvh_close(cd_);
    if (utf8_ != reinterpret_cast<iconv_t>(-1)) iconv_close(utf8_);
  }

  step convert(const char *in, size_t n, char *out, size_t room,
               bool end) override;
  step finish(char *out, size_t room) override;
  void restart() override {
    icvh_iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    reader_.reset();
    mark_due_ = host_mark_;
  }
  uint64_t input_offset(uint64_t) override { return 0; }
  void settle(uint64_t) override {}
  void track() override {}
  unsigned long long irreversible() const override {
    return icvh_irreversible(cd_);
  }

 private:
  std::string shown_char(uint32_t c);
  std::string written(const unsigned char *p, size_t n);

  icvh_t cd_;
  int behavior_;
  bool host_mark_, mark_due_;  // the stream starts with the host's own mark
  bool euc_;                   // the module writes eucwchars, not pckwchars
  iconv_t utf8_;
  explain_reader reader_;
};

std::string sjis_text(uint32_t v) {
  long sj = explain_sjis(v);
  char b[32];
  if (sj < 0)
    snprintf(b, sizeof b, "--");
  else if (sj < 0x100)
    snprintf(b, sizeof b, "%02lX", sj);
  else
    snprintf(b, sizeof b, "%02lX %02lX", sj >> 8, sj & 0xFF);
  return b;
}

// The module's first mapping step, and whether the module counted the
// character as one without a code (its own verdict, from the call).
std::string mapping_note(uint32_t c, bool no_code, bool euc) {
  char b[96];
  const char *form = euc ? "EUC" : "PCK";
  if (c > 0xFFFF) {
    snprintf(b, sizeof b, "euc16 none (above U+FFFF, no %s code)", form);
    return b;
  }
  unsigned e = explain_euc16(c);
  if (e == 0xFFFF) {
    snprintf(b, sizeof b, "euc16 none (no %s code)", form);
    return b;
  }
  // Codeset 3 (JIS X 0212) in euc16 form: the top bit set, the low one not.
  const char *set = (e & 0x8080) == 0x8000 ? "JIS X 0212, " : "";
  if (no_code)
    snprintf(b, sizeof b, "euc16 %04X (%sno %s code)", e, set, form);
  else
    snprintf(b, sizeof b, "euc16 %04X", e);
  return b;
}

// The character itself for the line, through the system iconv; control
// characters are left out, three of them written as escapes.
std::string explain_stage::shown_char(uint32_t c) {
  if (c == '\n') return "\\n";
  if (c == '\t') return "\\t";
  if (c == '\r') return "\\r";
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return "";
  if (utf8_ == reinterpret_cast<iconv_t>(-1)) return "";
  unsigned char unit[kUnit] = {
      static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
      static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
  char buf[8];
  char *ip = reinterpret_cast<char *>(unit);
  size_t il = kUnit;
  char *op = buf;
  size_t ol = sizeof buf;
  iconv(utf8_, nullptr, nullptr, nullptr, nullptr);
  if (iconv(utf8_, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return "";
  return std::string(buf, sizeof buf - ol);
}

// What the module wrote for one unit, in words.
std::string explain_stage::written(const unsigned char *p, size_t n) {
  char b[64];
  if (n == 0) return "nothing written";
  if (n % kUnit != 0) {
    std::string s = "raw byte";
    for (size_t i = 0; i < n; ++i) {
      snprintf(b, sizeof b, " %02X", p[i]);
      s += b;
    }
    return s;
  }
  if (n == kUnit) {
    uint32_t v = vok_load_le32(p);
    if (euc_)
      snprintf(b, sizeof b, "eucwchar 0x%08X  code set %d", v,
               explain_euc_codeset(v));
    else
      snprintf(b, sizeof b, "pckwchar 0x%04X  SJIS %s", v,
               sjis_text(v).c_str());
    std::string s = b;
    if (v == 0x3F) s = "'?' " + s;
    return s;
  }
  std::string text = "\"";
  bool ascii = true;
  for (size_t i = 0; i < n; i += kUnit) {
    uint32_t v = vok_load_le32(p + i);
    if (v < 0x20 || v > 0x7E) ascii = false;
    text += static_cast<char>(v & 0x7F);
  }
  text += "\"";
  if (ascii) return text;
  std::string s = euc_ ? "eucwchars" : "pckwchars";
  for (size_t i = 0; i < n; i += kUnit) {
    snprintf(b, sizeof b, " 0x%04X", vok_load_le32(p + i));
    s += b;
  }
  return s;
}

step explain_stage::convert(const char *in, size_t n, char *out, size_t room,
                            bool end) {
  step s;
  const bool restore = (behavior_ & CONV_RESTORE_HEX_MASK) != 0;
  if (mark_due_) {
    // The mark the decoder put in front: not input, so no line; the module
    // and the reader still take it, to read the rest as the module does.
    if (n < kUnit) return s;
    uint32_t v = 0;
    reader_.read(reinterpret_cast<const unsigned char *>(in), &v);
    unsigned char ob[16];
    char *ip = const_cast<char *>(in);
    size_t il = kUnit;
    char *op = reinterpret_cast<char *>(ob);
    size_t ol = sizeof ob;
    icvh_iconv(cd_, &ip, &il, &op, &ol);
    s.used = kUnit;
    mark_due_ = false;
  }
  while (s.used < n) {
    if (room - s.made < kLineRoom) {
      s.why = stop::kFull;
      return s;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(in + s.used);
    size_t avail = n - s.used;
    if (avail < kUnit && !end) return s;
    size_t count = avail < kUnit ? avail : kUnit;
    char b[64];
    std::string line;
    uint32_t mapped = 0;
    bool has_mapping = false;  // the note waits for the module's verdict
    if (count < kUnit) {
      line = "bytes";
      for (size_t i = 0; i < count; ++i) {
        snprintf(b, sizeof b, " %02X", p[i]);
        line += b;
      }
      line += "  incomplete unit at end of input";
    } else {
      uint32_t v = 0;
      explain_reader::kind k = reader_.read(p, &v);
      bool notation = false;
      if (k == explain_reader::kChar && restore && vok_may_start_notation(v)) {
        if (avail < VOK_NOTATION_BYTES && !end) return s;
        if (avail >= VOK_NOTATION_BYTES && reader_.notation(p) >= 0)
          notation = true;
      }
      if (notation) {
        count = VOK_NOTATION_BYTES;
        line = "\"";
        for (size_t i = 0; i < VOK_NOTATION_BYTES; i += VOK_UNIT_BYTES) {
          uint32_t u = 0;
          reader_.read(p + i, &u);
          line += static_cast<char>(u);
        }
        line += "\"  hex notation";
      } else if (k == explain_reader::kMark) {
        snprintf(b, sizeof b, "U+FEFF  byte-order mark (%s-endian)",
                 reader_.big_endian() ? "big" : "little");
        line = b;
      } else if (k == explain_reader::kIllegal) {
        snprintf(b, sizeof b, "0x%08X  illegal UTF-32", v);
        line = b;
      } else {
        snprintf(b, sizeof b, "U+%04X", v);
        line = b;
        std::string ch = shown_char(v);
        if (!ch.empty()) line += " '" + ch + "'";
        mapped = v;
        has_mapping = true;
      }
    }
    unsigned char ob[kLineRoom];
    char *ip = const_cast<char *>(in + s.used);
    size_t il = count;
    char *op = reinterpret_cast<char *>(ob);
    size_t ol = sizeof ob;
    size_t r = icvh_iconv(cd_, &ip, &il, &op, &ol);
    int err = errno;
    size_t made = sizeof ob - ol;
    if (r == static_cast<size_t>(-1)) {
      if (has_mapping) line += "  " + mapping_note(mapped, false, euc_);
      put_refusal(s, out, std::move(line), err);
      return s;
    }
    if (has_mapping) line += "  " + mapping_note(mapped, r > 0, euc_);
    put_line(s, out, line + "  -> " + written(ob, made));
    if (count - il == 0) {
      s.why = stop::kNoProgress;
      return s;
    }
    s.used += count - il;
  }
  return s;
}

step explain_stage::finish(char *, size_t) {
  step s;
  char ob[64];
  char *op = ob;
  size_t ol = sizeof ob;
  if (icvh_iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) {
    s.why = stop::kFailed;
    s.errnum = errno;
  }
  return s;
}

}  // namespace

std::unique_ptr<stage> make_explain_stage(const std::string &to,
                                          const std::string &from, int behavior,
                                          bool host_mark, std::string *why) {
  if (strcasecmp(from.c_str(), "UTF-32") != 0) {
    auto wide = make_wide_explain_stage(to, from, behavior, why);
    if (!wide && why->empty())
      wide = make_bytes_explain_stage(to, from, behavior, why);
    if (!wide && why->empty())
      *why =
          "--explain needs a module from UTF-32, wchar_t-PCK, "
          "wchar_t-eucJP, PCK or eucJP (this conversion uses " +
          from + "_TO_" + to + ")";
    return wide;
  }
  icvh_t cd = icvh_open_attr(to.c_str(), from.c_str(), behavior);
  if (cd == reinterpret_cast<icvh_t>(-1)) {
    *why = icvh_last_error();
    return nullptr;
  }
  return std::make_unique<explain_stage>(
      cd, behavior, host_mark, strcasecmp(to.c_str(), "wchar_t-eucJP") == 0);
}

}  // namespace icvconv
