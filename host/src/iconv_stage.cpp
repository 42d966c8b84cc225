// The system iconv(3) as a pipeline stage, with the host's policies for
// what it cannot convert.
#include "iconv_stage.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "unicode_replacement.h"

namespace icvconv {

namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

// Room kept free before the host writes any text of its own, so that the
// text is written whole or not at all.
constexpr size_t kTextRoom = 512;

// Most that hold_back() keeps: the read buffer's slack beyond --buffer.
constexpr size_t kMaxHold = 64;

bool unicode32(const std::string &name) {
  return name == "UTF-32LE" || name == "UTF-32BE";
}

bool base64_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::unique_ptr<iconv_stage> iconv_stage::open(const std::string &to,
                                               const std::string &from,
                                               const iconv_stage_options &opt) {
  std::unique_ptr<iconv_stage> s(new iconv_stage(to, from, opt));
  if (s->cd_ == kNone) return nullptr;
  // The host's own text: ASCII in the output encoding for the decoder, in
  // the input encoding (then through the conversion) for the encoder.
  s->ascii_ = iconv_open(opt.unmappable ? from.c_str() : to.c_str(), "ASCII");
  if (s->ascii_ == kNone) return nullptr;
  if (opt.unmappable && !unicode32(from)) {
    s->measure_ = iconv_open("UTF-32LE", from.c_str());
    if (s->measure_ == kNone) return nullptr;
  }
  return s;
}

iconv_stage::iconv_stage(const std::string &to, const std::string &from,
                         const iconv_stage_options &opt)
    : to_(to), from_(from), opt_(opt), mark_due_(opt.lead_mark) {
  cd_ = iconv_open(to.c_str(), from.c_str());
  base64_runs_ =
      !opt.unmappable && (strncasecmp(from.c_str(), "UTF-7", 5) == 0 ||
                          strncasecmp(from.c_str(), "UTF7", 4) == 0);
}

// The UTF-7 decoder takes the base64 characters at the end of a call into
// its state and judges them only with what the next call brings, so a unit
// it refuses would be reported at a later byte, and a byte it would refuse
// at once is taken. While more input follows, the bytes after the last
// ASCII byte outside the base64 alphabet (which ends a run, unless the
// decoder refuses it) are kept back, so that a run's units are judged with
// what follows them, as in one call over the whole input. Where those are
// more than the slack of the read buffer, the run is kept back from the
// first '+' among the last of them (letters and digits before it are taken
// for direct characters); a run longer than that cannot be kept back.
size_t iconv_stage::hold_back(const char *in, size_t n) const {
  if (!base64_runs_) return 0;
  const auto *p = reinterpret_cast<const unsigned char *>(in);
  size_t tail = 0, start = n;
  for (; tail < n; ++tail) {
    unsigned char c = p[n - 1 - tail];
    if (c < 0x80 && !base64_char(c)) break;
    if (c == '+' && tail < kMaxHold) start = n - 1 - tail;
  }
  if (tail <= kMaxHold) return tail;
  return n - start;
}

iconv_stage::~iconv_stage() {
  for (iconv_t cd : {cd_, twin_, ascii_, measure_})
    if (cd != kNone) iconv_close(cd);
}

void iconv_stage::track() {
  if (tracker_) return;
  twin_ = iconv_open(to_.c_str(), from_.c_str());
  if (twin_ == kNone) return;
  tracker_ = std::make_unique<offset_tracker>(
      [this](const char *in, size_t n, char *out, size_t room, bool end) {
        return run(twin_, in, n, out, room, end, false);
      });
  if (!opt_.unmappable && strncasecmp(from_.c_str(), "ISO-2022", 8) == 0)
    tracker_->escapes();
  tracker_->restart();
}

void iconv_stage::restart() {
  mark_due_ = opt_.lead_mark;
  written_ = 0;
  count_ += counted_at_.size();
  counted_at_.clear();
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  if (twin_ != kNone) iconv(twin_, nullptr, nullptr, nullptr, nullptr);
  if (tracker_) tracker_->restart();
}

uint64_t iconv_stage::input_offset(uint64_t out_pos) {
  return tracker_ ? tracker_->input_offset(out_pos) : 0;
}

void iconv_stage::settle(uint64_t out_pos) {
  if (tracker_) tracker_->settle(out_pos);
  // Replacements the next stage has taken are counted for good.
  size_t taken = 0;
  while (taken < counted_at_.size() && counted_at_[taken] < out_pos) ++taken;
  count_ += taken;
  counted_at_.erase(counted_at_.begin(), counted_at_.begin() + taken);
}

void iconv_stage::cut(uint64_t out_pos) {
  while (!counted_at_.empty() && counted_at_.back() >= out_pos)
    counted_at_.pop_back();
}

// Length of the character at in[0..n) in the input encoding.
size_t iconv_stage::char_length(const char *in, size_t n) {
  if (unicode32(from_)) return n < 4 ? n : 4;
  iconv(measure_, nullptr, nullptr, nullptr, nullptr);
  char buf[4];
  char *ip = const_cast<char *>(in);
  size_t il = n;
  char *op = buf;
  size_t ol = sizeof buf;
  iconv(measure_, &ip, &il, &op, &ol);
  size_t len = n - il;
  return len > 0 ? len : 1;
}

// Writes ASCII text made by the host, whole or not at all. False when the
// room is short.
bool iconv_stage::put_text(iconv_t cd, const char *text, char *out, size_t room,
                           size_t *made) {
  *made = 0;
  char tmp[kTextRoom];
  if (!opt_.unmappable) {
    // The decoder writes its text in the module's input encoding, which
    // has no state: the text is converted once and its exact size known.
    if (text != cached_text_) {
      iconv(ascii_, nullptr, nullptr, nullptr, nullptr);
      char *ip = const_cast<char *>(text);
      size_t il = strlen(text);
      char *op = tmp;
      size_t ol = sizeof tmp;
      if (iconv(ascii_, &ip, &il, &op, &ol) == static_cast<size_t>(-1))
        ol = sizeof tmp;  // the text has no form here: nothing is written
      cached_text_ = text;
      cached_.assign(tmp, sizeof tmp - ol);
    }
    if (cached_.size() > room) return false;
    memcpy(out, cached_.data(), cached_.size());
    *made = cached_.size();
    return true;
  }
  // The encoder's text goes through the conversion, whose state it may
  // change: it is only started with room for any such text.
  if (room < kTextRoom) return false;
  iconv(ascii_, nullptr, nullptr, nullptr, nullptr);
  char *ip = const_cast<char *>(text);
  size_t il = strlen(text);
  char *op = tmp;
  size_t ol = sizeof tmp;
  if (iconv(ascii_, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return true;
  ip = tmp;
  il = sizeof tmp - ol;
  op = out;
  ol = kTextRoom;
  iconv(cd, &ip, &il, &op, &ol);
  *made = kTextRoom - ol;
  return true;
}

step iconv_stage::run(iconv_t cd, const char *in, size_t n, char *out,
                      size_t room, bool end, bool counted) {
  step s;
  for (;;) {
    char *ip = const_cast<char *>(in + s.used);
    size_t il = n - s.used;
    char *op = out + s.made;
    size_t ol = room - s.made;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    int e = errno;
    s.used = n - il;
    s.made = room - ol;
    if (r != static_cast<size_t>(-1)) return s;
    if (e == E2BIG) {
      s.why = stop::kFull;
      return s;
    }
    size_t m = 0;
    if (e == EINVAL) {
      if (!end) return s;  // the cut character waits for the rest
      if (!opt_.replace_incomplete) {
        s.why = stop::kIncomplete;
        return s;
      }
      if (!put_text(cd, "?", out + s.made, room - s.made, &m)) {
        s.why = stop::kFull;
        return s;
      }
      s.made += m;
      s.used = n;
      if (counted) counted_at_.push_back(base_ + s.made - m);
      return s;
    }
    if (e != EILSEQ) {
      s.why = stop::kFailed;
      s.errnum = e;
      return s;
    }
    size_t len = opt_.unmappable ? char_length(in + s.used, n - s.used) : 1;
    const char *text = "";
    std::string notes;
    // A replacement made in front stays one, counted there.
    const bool earlier = takes_replacements_ && opt_.unmappable &&
                         starts_with_replacement(in + s.used, n - s.used);
    switch (earlier ? bad_input::kReplace : opt_.policy) {
      case bad_input::kFail:
        s.why = opt_.unmappable ? stop::kUnmappable : stop::kIllegal;
        return s;
      case bad_input::kDiscard:
        if (counted && !opt_.unmappable) ++omitted_;
        break;
      case bad_input::kReplace:
        text = "?";
        break;
      case bad_input::kHex:
        for (size_t i = 0; i < len; ++i) {
          char note[8];
          snprintf(note, sizeof note, "%s--%02X", opt_.hex_tag,
                   static_cast<unsigned char>(in[s.used + i]));
          notes += note;
        }
        if (opt_.notation_as_literal) {
          s.used += len;
          s.why = stop::kLiteral;
          s.literal = notes;
          return s;
        }
        text = notes.c_str();
        break;
    }
    if (*text && !put_text(cd, text, out + s.made, room - s.made, &m)) {
      s.why = stop::kFull;
      return s;
    }
    if (counted && !earlier &&
        (opt_.unmappable || opt_.policy == bad_input::kReplace))
      counted_at_.push_back(base_ + s.made);
    s.made += m;
    s.used += len;
  }
}

step iconv_stage::convert(const char *in, size_t n, char *out, size_t room,
                          bool end) {
  size_t lead = 0;
  if (mark_due_) {
    static const char kMark[4] = {'\xFF', '\xFE', '\0', '\0'};
    if (room < sizeof kMark) {
      step s;
      s.why = stop::kFull;
      return s;
    }
    memcpy(out, kMark, sizeof kMark);
    lead = sizeof kMark;
    mark_due_ = false;
    // Output of no input character: it belongs to the first one.
    if (tracker_) tracker_->wrote(lead);
  }
  base_ = written_ + lead;
  step s = run(cd_, in, n, out + lead, room - lead, end, true);
  if (tracker_) tracker_->took(in, n, s.used, s.made, end);
  s.made += lead;
  written_ += s.made;
  return s;
}

step iconv_stage::finish(char *out, size_t room) {
  step s;
  char *op = out;
  size_t ol = room;
  if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1))
    s.why = errno == E2BIG ? stop::kFull : stop::kFailed;
  s.errnum = errno;
  s.made = room - ol;
  written_ += s.made;
  if (tracker_) tracker_->wrote(s.made);
  return s;
}

}  // namespace icvconv
