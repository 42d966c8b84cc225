// A loaded conversion module as a pipeline stage.
#include "module_stage.h"

#include <errno.h>

#include <string.h>
#include <strings.h>

#include <algorithm>

#include "locale_bytes.h"
#include "unicode_replacement.h"
#include "utf8_input/utf8_sequence.h"
#include "vok_iconv.h"

namespace icvconv {

namespace {

const icvh_t kNoModule = reinterpret_cast<icvh_t>(-1);

bool hex_digit(unsigned char v) {
  return (v >= '0' && v <= '9') || (v >= 'A' && v <= 'F');
}

// Whether p[0..len) is the start, cut short, of a hex notation (IL--XX or
// NI--XX) written in characters of w bytes in the given byte order.
bool cut_notation(const unsigned char *p, size_t len, size_t w, bool be) {
  // A whole one is seen by the module; a cut first character is kept back
  // by the module itself as incomplete.
  if (len >= VOK_NOTATION_UNITS * w || len < w) return false;
  for (const char *tmpl : {"IL--", "NI--"}) {
    bool ok = true;
    for (size_t b = 0; b < len && ok; ++b) {
      size_t i = b / w, k = b % w;
      bool low = be ? k == w - 1 : k == 0;
      if (!low)
        ok = p[b] == 0;
      else if (i < 4)
        ok = p[b] == static_cast<unsigned char>(tmpl[i]);
      else
        ok = hex_digit(p[b]);
    }
    if (ok) return true;
  }
  return false;
}

// Whether p holds a whole hex notation in characters of w bytes (either
// byte order), which the module restores in one piece.
bool whole_notation(const unsigned char *p, size_t w) {
  const size_t last = (VOK_NOTATION_UNITS - 1) * w;
  for (bool be : {false, true}) {
    if (!cut_notation(p, last + w - 1, w, be)) continue;
    bool digit = true;
    for (size_t k = 0; k < w; ++k) {
      const bool low = be ? k == w - 1 : k == 0;
      digit = digit && (low ? hex_digit(p[last + k]) : p[last + k] == 0);
    }
    if (digit) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<module_stage> module_stage::open(
    const std::string &to, const std::string &from, int behavior,
    bool fail_unmappable, const std::string &in_charset, std::string *why) {
  std::unique_ptr<module_stage> s(new module_stage());
  s->to_ = to;
  s->from_ = from;
  s->in_charset_ = in_charset;
  s->behavior_ = behavior;
  s->fail_unmappable_ = fail_unmappable;
  constexpr int kNonIdentical = CONV_NON_IDENTICAL_DISCARD |
                                CONV_NON_IDENTICAL_REPLACE_HEX |
                                CONV_NON_IDENTICAL_TRANSLIT;
  const bool unicode_out = s->writes_unicode() && s->unit_width() == 4 &&
                           (behavior & kNonIdentical) != 0;
  if ((behavior & CONV_REPLACE_INVALID) != 0 &&
      (unicode_out || s->unit_width() == 1)) {
    s->host_replaces_ = true;
    s->host_replaces_illegal_ =
        (behavior & (CONV_ILLEGAL_DISCARD | CONV_ILLEGAL_REPLACE_HEX)) == 0;
    s->behavior_ &= ~CONV_REPLACE_INVALID;
    // A module that reads bytes writes wide characters: its '?'.
    s->replacement_ = unicode_out
                          ? unicode_replacement(s->to_is("UTF-8"), false)
                          : std::string("?\0\0\0", VOK_UNIT_BYTES);
  }
  s->replaces_illegal_ =
      (s->behavior_ & (CONV_REPLACE_INVALID | CONV_ILLEGAL_REPLACE_HEX)) != 0;
  if ((s->behavior_ & CONV_ILLEGAL_DISCARD) != 0 &&
      (s->unit_width() == 4 || strcasecmp(from.c_str(), "UTF-8") == 0)) {
    s->skips_illegal_ = true;
    s->behavior_ &= ~CONV_ILLEGAL_DISCARD;
  }
  s->cd_ = icvh_open_attr(to.c_str(), from.c_str(), s->behavior_);
  if (s->cd_ == kNoModule) {
    *why = icvh_last_error();
    return nullptr;
  }
  // The twin that finds a character without a code follows every call of
  // the module (the tracker), unless the module reads UTF-8: such a module
  // carries nothing from one call to the next but its count, so a fresh
  // twin stands where the module stood when the call began, and following
  // it would convert all input twice.
  if (fail_unmappable && !s->reads_utf8()) s->track();
  return s;
}

module_stage::~module_stage() {
  for (icvh_t cd : {cd_, twin_, plain_})
    if (cd != kNoModule) icvh_close(cd);
}

void module_stage::lead_mark(bool big_endian) {
  mark_ = big_endian ? 2 : 1;
  restart();
}

// The host's byte-order mark into a descriptor at the start of a stream.
void module_stage::feed_mark(icvh_t cd) const {
  if (mark_ == 0 || cd == kNoModule) return;
  const char le[] = {'\xFF', '\xFE', 0, 0}, be[] = {0, 0, '\xFE', '\xFF'};
  char *ip = const_cast<char *>(mark_ == 2 ? be : le);
  size_t il = sizeof le;
  char out[16];
  char *op = out;
  size_t ol = sizeof out;
  icvh_iconv(cd, &ip, &il, &op, &ol);
}

void module_stage::track() {
  if (tracker_) return;
  if (twin_ != kNoModule) icvh_close(twin_);
  twin_ = icvh_open_attr(to_.c_str(), from_.c_str(), behavior_);
  if (twin_ == kNoModule) return;
  feed_mark(twin_);
  tracker_ = std::make_unique<offset_tracker>(
      [this](const char *in, size_t n, char *out, size_t room, bool end) {
        return call(twin_, in, n, out, room, end);
      });
  tracker_->restart();
}

void module_stage::restart() {
  for (icvh_t cd : {cd_, twin_}) {
    if (cd == kNoModule) continue;
    icvh_iconv(cd, nullptr, nullptr, nullptr, nullptr);
    feed_mark(cd);
  }
  if (tracker_) tracker_->restart();
  replaced_ += replaced_at_.size();
  replaced_at_.clear();
  written_ = 0;
}

unsigned long long module_stage::irreversible() const {
  return icvh_irreversible(cd_) - after_stop_ + replaced_ +
         replaced_at_.size() - discounted_;
}

bool module_stage::to_is(const char *name) const {
  return strcasecmp(to_.c_str(), name) == 0;
}

bool module_stage::writes_unicode() const {
  return to_is("UTF-8") || to_is("UTF-32");
}

void module_stage::replace_with_question_mark() {
  if (replacement_.empty()) return;
  replacement_ = unicode_replacement(to_is("UTF-8"), true);
}

// The host's replacements for k units (see host_replaces_), whole or not
// at all.
bool module_stage::put_replacements(size_t k, char *out, size_t room, step *s,
                                    std::vector<size_t> *replaced) const {
  const size_t need = k * replacement_.size();
  if (room - s->made < need) {
    s->why = stop::kFull;
    return false;
  }
  for (size_t i = 0; i < k; ++i, s->made += replacement_.size()) {
    memcpy(out + s->made, replacement_.data(), replacement_.size());
    if (replaced) replaced->push_back(s->made);
  }
  return true;
}

std::string module_stage::name() const {
  return std::string("module ") + icvh_module_path(cd_);
}

uint64_t module_stage::input_offset(uint64_t out_pos) {
  return tracker_ ? tracker_->input_offset(out_pos) : 0;
}

void module_stage::settle(uint64_t out_pos) {
  if (tracker_) tracker_->settle(out_pos);
  size_t taken = 0;
  while (taken < replaced_at_.size() && replaced_at_[taken] < out_pos) ++taken;
  replaced_ += taken;
  replaced_at_.erase(replaced_at_.begin(),
                     replaced_at_.begin() + static_cast<ptrdiff_t>(taken));
}

void module_stage::cut(uint64_t out_pos) {
  while (!replaced_at_.empty() && replaced_at_.back() >= out_pos)
    replaced_at_.pop_back();
}

// A notation that the module would restore is only restored when all of it
// is in one call; a possible start of one at the end waits for more input.
size_t module_stage::hold_back(const char *in, size_t n) const {
  const auto *p = reinterpret_cast<const unsigned char *>(in);
  size_t hold = 0;
  if ((behavior_ & CONV_RESTORE_HEX_MASK) != 0) {
    // The buffer starts on a character: the module takes whole ones.
    const size_t w = unit_width();
    size_t q = n > 23 ? n - 23 : 0;
    q += (w - q % w) % w;
    for (; q < n && hold == 0; q += w)
      for (bool be : {false, true})
        if (cut_notation(p + q, n - q, w, be)) {
          hold = n - q;
          break;
        }
  }
  if ((behavior_ & CONV_REPLACE_INVALID) != 0) hold += cut_tail(p, n - hold);
  return hold;
}

bool module_stage::reads_utf8() const {
  return strcasecmp(from_.c_str(), "UTF-8") == 0;
}

// Bytes of one code unit of the module's input encoding.
size_t module_stage::unit_width() const {
  auto starts = [this](const char *prefix) {
    return strncasecmp(from_.c_str(), prefix, strlen(prefix)) == 0;
  };
  if (starts("UTF-32") || starts("UCS-4") || starts("wchar_t")) return 4;
  if (starts("UTF-16") || starts("UCS-2")) return 2;
  return 1;
}

// With CONV_REPLACE_INVALID the module replaces a cut character at the end
// of what it is given at once, so while more input follows the cut unit is
// kept back. Only four-byte units can be cut there: a module that reads
// bytes is never given the bit (the host replaces for it, see open).
size_t module_stage::cut_tail(const unsigned char *, size_t n) const {
  return n % unit_width();
}

// The bytes of the illegal unit the module stopped at: a maximal subpart
// of ill-formed UTF-8 (as the module's reader cuts it), one byte of a
// locale's bytes, or one unit; 0 when the host cannot tell.
size_t module_stage::illegal_length(const unsigned char *p, size_t n) const {
  const size_t w = unit_width();
  if (w > 1) return n >= w ? w : 0;
  if (locale_bytes_form(from_)) return n > 0 ? 1 : 0;
  const vok::utf8_input::Sequence q = vok::utf8_input::scan_sequence(p, n);
  return q.kind == vok::utf8_input::Kind::kIllegal ? q.length : 0;
}

// Calls the module until it has taken all of in[0..n) or stops. Where the
// host steps over illegal input itself, each illegal unit is skipped and
// its bytes added to *skipped (when given).
step module_stage::call(icvh_t cd, const char *in, size_t n, char *out,
                        size_t room, bool end, unsigned long long *skipped,
                        std::vector<size_t> *replaced) const {
  step s;
  for (;;) {
    char *ip = const_cast<char *>(in + s.used);
    size_t il = n - s.used;
    char *op = out + s.made;
    size_t ol = room - s.made;
    size_t r = icvh_iconv(cd, &ip, &il, &op, &ol);
    int e = errno;
    size_t used = n - il;
    bool moved = used != s.used || room - ol != s.made;
    s.used = used;
    s.made = room - ol;
    if (r != static_cast<size_t>(-1)) {
      if (s.used == n) return s;
      if (!moved) {
        s.why = stop::kNoProgress;
        return s;
      }
      continue;
    }
    if (e == E2BIG) {
      s.why = stop::kFull;
    } else if (e == EINVAL) {
      if (end && host_replaces_) {
        // One replacement for the character the end cuts short.
        if (put_replacements(1, out, room, &s, replaced)) s.used = n;
        return s;
      }
      if (end) s.why = stop::kIncomplete;
    } else if (e == EILSEQ) {
      const size_t k =
          skips_illegal_ || host_replaces_illegal_
              ? illegal_length(
                    reinterpret_cast<const unsigned char *>(in + s.used),
                    n - s.used)
              : 0;
      if (k > 0) {
        if (host_replaces_illegal_ &&
            !put_replacements(k, out, room, &s, replaced))
          return s;
        s.used += k;
        if (skipped && !host_replaces_illegal_) *skipped += k;
        if (s.used == n) {
          // A call that ended in an error did not bring the count up to
          // date with what it converted before the error.
          char *q = const_cast<char *>(in + n);
          size_t zero = 0;
          char *op2 = out + s.made;
          size_t ol2 = room - s.made;
          icvh_iconv(cd, &q, &zero, &op2, &ol2);
          return s;
        }
        continue;
      }
      s.why = stop::kIllegal;
    } else {
      s.why = stop::kFailed;
      s.errnum = e;
    }
    return s;
  }
}

// Under --unmappable=fail the module writes nothing for a character
// without a code, and counts it. The twin, brought to where this call
// began, is run over the call's input one character at a time (a whole hex
// notation at a time where the module would restore one) until its count
// moves; each character before that is a boundary the tracker keeps, for
// the offsets of what the stages after this one refuse. Where the policy
// also replaces illegal input (and counts that), a count that moves with
// output written is such a replacement and the search goes on; kDone when
// no character without a code was found. `kept` gets what the characters
// before the stop counted.
step module_stage::find_unmappable(const char *in, size_t n, bool end,
                                   unsigned long long *kept) {
  if (tracker_) {
    tracker_->catch_up();
  } else {
    // A module that reads UTF-8 (see open): a fresh twin, whose count
    // starts anew too. Any other module has no tracker only when its twin
    // could not be opened.
    if (twin_ != kNoModule) icvh_close(twin_);
    twin_ = kNoModule;
    int e = 0;
    if (reads_utf8()) {
      twin_ = icvh_open_attr(to_.c_str(), from_.c_str(), behavior_);
      e = errno;
    }
    if (twin_ == kNoModule) {
      step s;
      s.why = stop::kFailed;
      s.errnum = e;
      return s;
    }
  }
  if (scratch_.size() < 4096) scratch_.resize(4096);
  const auto *p = reinterpret_cast<const unsigned char *>(in);
  const size_t w = unit_width();
  const bool restore = (behavior_ & CONV_RESTORE_HEX_MASK) != 0;
  const bool replace = (behavior_ & CONV_REPLACE_INVALID) != 0;
  step found;
  found.why = stop::kUnmappable;
  size_t tu = 0;
  while (tu < n) {
    size_t k = 0;
    const size_t notation = VOK_NOTATION_UNITS * w;
    if (restore && n - tu >= notation && whole_notation(p + tu, w))
      k = notation;
    // UTF-8 is given one unit at a time as its reader cuts it (a character
    // or a maximal subpart of ill-formed input), so that a replaced illegal
    // prefix and the character after it are never judged in one call.
    const bool utf8 = k == 0 && reads_utf8();
    size_t room = scratch_.size();
    if (utf8) {
      const auto q = vok::utf8_input::scan_sequence(p + tu, n - tu);
      k = q.length;
      // An ill-formed prefix that the next byte ends would be a character
      // cut short at the end of a call of its own: it is given with that
      // byte and room for exactly what its policy writes (a notation or a
      // replacement per byte, or nothing where the host steps over it), so
      // that the module stops right behind it.
      if (q.kind == vok::utf8_input::Kind::kIllegal && tu + k < n) {
        const size_t per_byte = (behavior_ & CONV_ILLEGAL_REPLACE_HEX) != 0
                                    ? VOK_NOTATION_UNITS * VOK_UNIT_BYTES
                                : host_replaces_illegal_ ? replacement_.size()
                                                         : 0;
        room = k * per_byte;
        ++k;
      }
    }
    step t;
    unsigned long long before = icvh_irreversible(twin_);
    for (size_t len = k ? k : 1; len <= n - tu; ++len) {
      if (replace && len < n - tu && cut_tail(p + tu, len) > 0) continue;
      t = call(twin_, in + tu, len, scratch_.data(), room,
               end && tu + len == n);
      if (t.used > 0 || t.why != stop::kDone) break;
    }
    char *q = const_cast<char *>(in + tu + t.used);
    size_t zero = 0;
    char *op = scratch_.data();
    size_t ol = scratch_.size();
    icvh_iconv(twin_, &q, &zero, &op, &ol);  // brings the count up to date
    unsigned long long rise = icvh_irreversible(twin_) - before;
    if ((rise > 0 && !(replaces_illegal_ && t.made > 0)) || t.used == 0) break;
    tu += t.used;
    found.made += t.made;
    *kept += rise;
    if (tracker_) tracker_->stepped(t.used, t.made);
  }
  if (replaces_illegal_ && tu == n) found.why = stop::kDone;
  found.used = tu;
  return found;
}

step module_stage::convert(const char *in, size_t n, char *out, size_t room,
                           bool end) {
  unsigned long long before = icvh_irreversible(cd_);
  std::vector<size_t> &replaced = replaced_scratch_;
  replaced.clear();
  step s = call(cd_, in, n, out, room, end, &omitted_, &replaced);
  if (s.used > 0 && (s.why != stop::kDone || s.used < n)) {
    // A call that ended in an error (also a cut character waiting for more
    // input) did not bring the count up to date with what it converted
    // before the error.
    char *p = const_cast<char *>(in + s.used);
    size_t zero = 0;
    char *op = out + s.made;
    size_t ol = room - s.made;
    icvh_iconv(cd_, &p, &zero, &op, &ol);
  }
  // What the call made and took stands: the host's replacements in it are
  // counted (for good once the next stage has taken them), and the
  // replacements of the stage in front are not counted again.
  auto stands = [&](const step &t) {
    for (size_t at : replaced)
      if (at < t.made) replaced_at_.push_back(written_ + at);
    if (discounts_) discounted_ += replacements_in(in, t.used, unit_width());
    written_ += t.made;
    return t;
  };
  if (fail_unmappable_ && s.used > 0 && icvh_irreversible(cd_) > before) {
    unsigned long long kept = 0;
    step f = find_unmappable(in, s.used, end && s.used == n, &kept);
    if (f.why == stop::kFailed) return f;  // no twin to search with
    if (f.why == stop::kUnmappable) {
      // Nothing from the stop on was converted: its counts are not kept.
      after_stop_ += icvh_irreversible(cd_) - before - kept;
      return stands(f);
    }
    // Only replacements of illegal input: the twin has stepped over all
    // that the converter took, and the tracker with it.
    return stands(s);
  }
  if (tracker_) tracker_->took(in, n, s.used, s.made, end);
  return stands(s);
}

step module_stage::finish(char *out, size_t room) {
  step s;
  char *op = out;
  size_t ol = room;
  if (icvh_iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) {
    s.errnum = errno;
    s.why = s.errnum == E2BIG ? stop::kFull : stop::kFailed;
  }
  s.made = room - ol;
  written_ += s.made;
  if (tracker_) tracker_->wrote(s.made);
  return s;
}

// The host's text goes through a second descriptor of the same module
// without hex restoring, so it comes out as the characters it is; it is
// written whole or not at all.
step module_stage::literal(const std::string &text, char *out, size_t room) {
  step s;
  if (plain_ == kNoModule) {
    plain_ = icvh_open_attr(to_.c_str(), from_.c_str(),
                            behavior_ & ~CONV_RESTORE_HEX_MASK);
    if (plain_ == kNoModule) {
      s.why = stop::kFailed;
      s.errnum = errno;
      return s;
    }
  }
  iconv_t a = iconv_open(in_charset_.c_str(), "ASCII");
  if (a == reinterpret_cast<iconv_t>(-1)) {
    s.why = stop::kFailed;
    s.errnum = errno;
    return s;
  }
  std::vector<char> enc(text.size() * 8 + 16);
  char *ip = const_cast<char *>(text.data());
  size_t il = text.size();
  char *op = enc.data();
  size_t ol = enc.size();
  iconv(a, &ip, &il, &op, &ol);
  iconv_close(a);
  size_t enc_len = enc.size() - ol;
  icvh_iconv(plain_, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> tmp(256);
  for (;;) {
    step t = call(plain_, enc.data(), enc_len, tmp.data(), tmp.size(), true);
    if (t.why == stop::kFull && tmp.size() < (1u << 20)) {
      icvh_iconv(plain_, nullptr, nullptr, nullptr, nullptr);
      tmp.resize(tmp.size() * 2);
      continue;
    }
    if (t.why != stop::kDone) {
      s.why = t.why;
      s.errnum = t.errnum;
      return s;
    }
    if (t.made > room) {
      s.why = stop::kFull;
      return s;
    }
    std::copy(tmp.data(), tmp.data() + t.made, out);
    s.made = t.made;
    written_ += s.made;
    break;
  }
  if (tracker_) tracker_->wrote(s.made);
  return s;
}

}  // namespace icvconv
