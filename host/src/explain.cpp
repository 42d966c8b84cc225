// The --explain view: each UTF-32 unit, or each UTF-8 sequence, alone
// through the loaded module, described with the module's own reader and
// mapping code.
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

class explain_stage final : public module_view {
 public:
  explain_stage(icvh_t cd, int behavior, bool host_mark, bool euc, bool utf8_in)
      : module_view(cd),
        behavior_(behavior),
        host_mark_(host_mark),
        mark_due_(host_mark),
        euc_(euc),
        utf8_in_(utf8_in) {
    utf8_ = iconv_open("UTF-8", "UTF-32LE");
  }
  ~explain_stage() override {
    if (utf8_ != reinterpret_cast<iconv_t>(-1)) iconv_close(utf8_);
  }

  step convert(const char *in, size_t n, char *out, size_t room,
               bool end) override;
  step finish(char *out, size_t room) override;
  void restart() override {
    module_view::restart();
    reader_.reset();
    mark_due_ = host_mark_;
  }

 private:
  // One piece of the input and its line.
  struct piece {
    size_t count = 0;  // input bytes
    std::string line;  // up to the module's verdict
    std::string tail;  // after what the module wrote
    uint32_t mapped = 0;
    bool has_mapping = false;  // a character: the note waits for the module
    bool sentinel = false;     // fed with an 'A' after it
  };
  bool describe_utf32(const unsigned char *p, size_t avail, bool end, piece *u);
  bool describe_utf8(const unsigned char *p, size_t avail, bool end, piece *u);
  void character_line(uint32_t c, piece *u);
  std::string shown_char(uint32_t c);
  std::string written(const unsigned char *p, size_t n);

  int behavior_;
  bool host_mark_, mark_due_;  // the stream starts with the host's own mark
  bool euc_;                   // the module writes eucwchars, not pckwchars
  bool utf8_in_;               // the module reads UTF-8, not UTF-32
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

// The bytes at p, for a line.
std::string byte_list(const unsigned char *p, size_t n) {
  std::string s;
  char b[8];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%s%02X", i ? " " : "", p[i]);
    s += b;
  }
  return s;
}

// The next UTF-32 unit (or hex notation, or cut unit at the end) of the
// avail bytes at p; false when it must wait for more input.
bool explain_stage::describe_utf32(const unsigned char *p, size_t avail,
                                   bool end, piece *u) {
  if (avail < kUnit && !end) return false;
  char b[64];
  if (avail < kUnit) {
    u->count = avail;
    u->line =
        "bytes " + byte_list(p, avail) + "  incomplete unit at end of input";
    return true;
  }
  u->count = kUnit;
  uint32_t v = 0;
  explain_reader::kind k = reader_.read(p, &v);
  const bool restore = (behavior_ & CONV_RESTORE_HEX_MASK) != 0;
  if (k == explain_reader::kChar && restore && vok_may_start_notation(v)) {
    if (avail < VOK_NOTATION_BYTES && !end) return false;
    if (avail >= VOK_NOTATION_BYTES && reader_.notation(p) >= 0) {
      u->count = VOK_NOTATION_BYTES;
      u->line = "\"";
      for (size_t i = 0; i < VOK_NOTATION_BYTES; i += VOK_UNIT_BYTES) {
        uint32_t c = 0;
        reader_.read(p + i, &c);
        u->line += static_cast<char>(c);
      }
      u->line += "\"  hex notation";
      return true;
    }
  }
  if (k == explain_reader::kMark) {
    snprintf(b, sizeof b, "U+FEFF  byte-order mark (%s-endian)",
             reader_.big_endian() ? "big" : "little");
    u->line = b;
  } else if (k == explain_reader::kIllegal) {
    snprintf(b, sizeof b, "0x%08X  illegal UTF-32", v);
    u->line = b;
  } else {
    character_line(v, u);
  }
  return true;
}

// The next UTF-8 sequence (or maximal subpart of ill-formed input, hex
// notation, or cut sequence at the end) of the avail bytes at p, as the
// module's reader cuts them; false when it must wait for more input.
bool explain_stage::describe_utf8(const unsigned char *p, size_t avail,
                                  bool end, piece *u) {
  uint32_t c = 0;
  size_t length = 0;
  const utf8_kind k = explain_utf8(p, avail, &c, &length);
  if (k == utf8_kind::kCut) {
    if (!end) return false;
    u->count = avail;
    u->line = "bytes " + byte_list(p, avail) +
              "  incomplete sequence at end of input";
    return true;
  }
  u->count = length;
  if (k == utf8_kind::kIllFormed) {
    u->line = "bytes " + byte_list(p, length) + "  ill-formed UTF-8";
    // Alone, a prefix of a sequence would wait for more input: the 'A'
    // after it ends it as the next byte of the input does.
    u->sentinel = true;
    return true;
  }
  if ((behavior_ & CONV_RESTORE_HEX_MASK) != 0 && vok_may_start_notation(c)) {
    if (avail < VOK_NOTATION_UNITS && !end) return false;
    if (avail >= VOK_NOTATION_UNITS && explain_ascii_notation(p)) {
      u->count = VOK_NOTATION_UNITS;
      u->line =
          "\"" + std::string(p, p + VOK_NOTATION_UNITS) + "\"  hex notation";
      return true;
    }
  }
  character_line(c, u);
  u->tail = "  (UTF-8 " + byte_list(p, length) + ")";
  return true;
}

// The line of a character: its code point and the character itself; the
// mapping note waits for the module's verdict.
void explain_stage::character_line(uint32_t c, piece *u) {
  char b[16];
  snprintf(b, sizeof b, "U+%04X", c);
  u->line = b;
  std::string ch = shown_char(c);
  if (!ch.empty()) u->line += " '" + ch + "'";
  u->mapped = c;
  u->has_mapping = true;
}

step explain_stage::convert(const char *in, size_t n, char *out, size_t room,
                            bool end) {
  step s;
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
    const size_t avail = n - s.used;
    piece u;
    if (!(utf8_in_ ? describe_utf8(p, avail, end, &u)
                   : describe_utf32(p, avail, end, &u)))
      return s;
    // The piece alone through the module (with the 'A' after it, whose
    // unit is then taken off what was written).
    unsigned char feed[VOK_NOTATION_BYTES + 1];
    memcpy(feed, p, u.count);
    size_t fed = u.count;
    if (u.sentinel) feed[fed++] = 'A';
    unsigned char ob[kLineRoom];
    char *ip = reinterpret_cast<char *>(feed);
    size_t il = fed;
    char *op = reinterpret_cast<char *>(ob);
    size_t ol = sizeof ob;
    size_t r = icvh_iconv(cd_, &ip, &il, &op, &ol);
    int err = errno;
    size_t made = sizeof ob - ol;
    size_t took = fed - il;
    if (u.sentinel && took == fed && made >= kUnit &&
        vok_load_le32(ob + made - kUnit) == 'A') {
      made -= kUnit;
      took = u.count;
    }
    if (r == static_cast<size_t>(-1)) {
      if (u.has_mapping) u.line += "  " + mapping_note(u.mapped, false, euc_);
      put_refusal(s, out, std::move(u.line) + u.tail, err);
      return s;
    }
    if (u.has_mapping) u.line += "  " + mapping_note(u.mapped, r > 0, euc_);
    put_line(s, out, u.line + "  -> " + written(ob, made) + u.tail);
    if (took == 0) {
      s.why = stop::kNoProgress;
      return s;
    }
    s.used += took;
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
  const bool utf8_in = strcasecmp(from.c_str(), "UTF-8") == 0;
  if (!utf8_in && strcasecmp(from.c_str(), "UTF-32") != 0) {
    auto wide = make_wide_explain_stage(to, from, behavior, why);
    if (!wide && why->empty())
      wide = make_bytes_explain_stage(to, from, behavior, why);
    if (!wide && why->empty())
      *why =
          "--explain needs a module from UTF-8, UTF-32, wchar_t-PCK, "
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
      cd, behavior, host_mark, strcasecmp(to.c_str(), "wchar_t-eucJP") == 0,
      utf8_in);
}

}  // namespace icvconv
