// The generic pump: buffers between stages, draining on a full buffer,
// carrying incomplete tails, reporting errors at input offsets.
#include "pump.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "character_name.h"

namespace icvconv {

namespace {

// Buffers between stages and before the sink hold at least this much, so
// that the host's own text and a whole hex notation always fit.
constexpr size_t kMinBuffer = 1024;
// A stage that cannot write even into an empty buffer gets a larger one,
// up to this size; then it has failed.
constexpr size_t kMaxBuffer = size_t{1} << 24;
// Kept free in the read buffer beyond --buffer for a held-back tail.
constexpr size_t kReadSlack = 64;

const char *what_of(const step &s) {
  switch (s.why) {
    case stop::kIncomplete:
      return "incomplete character at end of input";
    case stop::kIllegal:
      return "cannot convert: illegal input";
    case stop::kUnmappable:
      return "cannot convert: no code for the character in the output "
             "encoding";
    default:
      return s.errnum ? strerror(s.errnum) : "conversion failed";
  }
}

step no_progress() {
  step s;
  s.why = stop::kNoProgress;
  return s;
}

}  // namespace

void pump::buffer::compact() {
  if (begin == 0) return;
  memmove(data.data(), data.data() + begin, end - begin);
  end -= begin;
  begin = 0;
}

pump::pump(std::vector<std::unique_ptr<stage>> stages, size_t bufsize,
           output &out, progress &prog, bool silent)
    : stages_(std::move(stages)), out_(out), prog_(prog), silent_(silent) {
  size_t n = stages_.size();
  bufs_.resize(n + 1);
  bufs_[0].data.resize(bufsize + kReadSlack);
  read_size_ = bufsize;
  for (size_t k = 1; k <= n; ++k)
    bufs_[k].data.resize(std::max(bufsize, kMinBuffer));
  taken_.assign(n, 0);
  made_.assign(n, 0);
  // A stage followed by another must say where each output character came
  // from.
  for (size_t k = 0; k + 1 < n; ++k) stages_[k]->track();
}

unsigned long long pump::irreversible() const {
  unsigned long long total = 0;
  for (const auto &s : stages_) total += s->irreversible();
  return total;
}

unsigned long long pump::omitted() const {
  unsigned long long total = 0;
  for (const auto &s : stages_) total += s->omitted();
  return total;
}

size_t pump::buffer_bytes() const {
  size_t total = 0;
  for (const auto &b : bufs_) total += b.data.size();
  return total;
}

bool pump::grow(buffer &b) {
  if (b.data.size() >= kMaxBuffer) return false;
  b.data.resize(b.data.size() * 2);
  return true;
}

// A stage stopped for room in `out`, which held `held` bytes then, and the
// rest of the chain has been given them. True to try again: with the room
// the drain freed, or, when the stage moved nothing and the drain freed
// nothing, with a larger buffer.
bool pump::again(buffer &out, size_t held, bool moved) {
  out.compact();
  return moved || out.held() < held || grow(out);
}

uint64_t pump::stop_offset(size_t k, uint64_t pos) {
  for (size_t j = k; j-- > 0;) {
    stages_[j]->cut(pos);
    pos = stages_[j]->input_offset(pos);
  }
  return pos;
}

// Writes the sink buffer, or passes the buffer of stage k down the chain.
// `urgent`: the stage before could not go on without room.
exit_status pump::drain(size_t k, mode m, bool urgent) {
  if (k < stages_.size()) return push(k, m);
  buffer &b = bufs_[k];
  if (m == mode::kMore && !urgent && b.room() >= b.data.size() / 4) return kOk;
  if (!out_.give(b.data, b.begin, b.held())) return kFatal;
  b.begin = b.end = 0;
  return kOk;
}

// Stage k stopped for a reason of its input: what came before goes through
// the rest of the chain and is written, then the message.
exit_status pump::fail(size_t k, const step &s) {
  exit_status st = drain(k + 1, mode::kCut, true);
  if (st != kOk) return st;
  // The message follows the output before it, and none comes after a
  // failed write.
  if (!out_.flush()) return kFatal;
  if (s.why == stop::kNoProgress) {
    // Not the input's fault: the converter itself does not go on.
    prog_.message("%s: %s made no progress", name_.c_str(),
                  stages_[k]->name().c_str());
    return kFatal;
  }
  uint64_t at = stop_offset(k, taken_[k]);
  error_offset_ = at;
  if (!silent_) {
    std::string c;
    if (s.why == stop::kUnmappable || s.why == stop::kIllegal)
      c = character_name(stages_[k]->input_name,
                         bufs_[k].data.data() + bufs_[k].begin,
                         bufs_[k].held());
    prog_.message("%s: %s at byte offset %llu%s%s%s", name_.c_str(), what_of(s),
                  static_cast<unsigned long long>(at), c.empty() ? "" : " (",
                  c.c_str(), c.empty() ? "" : ")");
  }
  return kConvError;
}

exit_status pump::put_literal(size_t k, const std::string &text) {
  buffer &out = bufs_[k + 1];
  for (;;) {
    out.compact();
    step r = stages_[k]->literal(text, out.data.data() + out.end, out.room());
    out.end += r.made;
    made_[k] += r.made;
    if (r.why == stop::kDone) return kOk;
    if (r.why != stop::kFull) return fail(k, r);
    const size_t held = out.held();
    exit_status st = drain(k + 1, mode::kMore, true);
    if (st != kOk) return st;
    stages_[k]->settle(k + 1 < stages_.size() ? taken_[k + 1] : made_[k]);
    if (!again(out, held, r.made > 0)) return fail(k, no_progress());
  }
}

exit_status pump::push(size_t k, mode m) {
  buffer &in = bufs_[k];
  buffer &out = bufs_[k + 1];
  stage &s = *stages_[k];
  const bool last = k + 1 == stages_.size();
  auto settle = [&] { s.settle(last ? made_[k] : taken_[k + 1]); };
  for (;;) {
    out.compact();
    size_t avail = in.held();
    const char *p = in.data.data() + in.begin;
    size_t hold = m == mode::kMore ? s.hold_back(p, avail) : 0;
    bool end = m == mode::kEnd;
    step r =
        s.convert(p, avail - hold, out.data.data() + out.end, out.room(), end);
    in.begin += r.used;
    taken_[k] += r.used;
    out.end += r.made;
    made_[k] += r.made;
    exit_status st;
    switch (r.why) {
      case stop::kDone:
        if (!end) {
          st = drain(k + 1, m, false);
          if (st == kOk) settle();
          return st;
        }
        if (in.held() > 0) {
          step cut;
          cut.why = stop::kIncomplete;
          return fail(k, cut);
        }
        for (;;) {
          out.compact();
          step f = s.finish(out.data.data() + out.end, out.room());
          out.end += f.made;
          made_[k] += f.made;
          if (f.why == stop::kDone) break;
          if (f.why != stop::kFull) return fail(k, f);
          const size_t held = out.held();
          st = drain(k + 1, mode::kMore, true);
          if (st != kOk) return st;
          settle();
          if (!again(out, held, f.made > 0)) return fail(k, no_progress());
        }
        st = drain(k + 1, mode::kEnd, true);
        if (st == kOk) settle();
        return st;
      case stop::kFull: {
        const size_t held = out.held();
        st = drain(k + 1, mode::kMore, true);
        if (st != kOk) return st;
        settle();
        if (!again(out, held, r.used > 0 || r.made > 0))
          return fail(k, no_progress());
        continue;
      }
      case stop::kLiteral:
        st = drain(k + 1, mode::kCut, true);
        if (st != kOk) return st;
        settle();
        if (last) return fail(k, r);
        st = put_literal(k + 1, r.literal);
        if (st != kOk) return st;
        continue;
      default:
        return fail(k, r);
    }
  }
}

exit_status pump::convert(int fd, const std::string &name) {
  name_ = name;
  prog_.start(name);
  for (auto &s : stages_) s->restart();
  std::fill(taken_.begin(), taken_.end(), 0);
  std::fill(made_.begin(), made_.end(), 0);
  for (size_t k = 0; k < stages_.size(); ++k) bufs_[k].begin = bufs_[k].end = 0;
  buffer &b = bufs_[0];
  for (;;) {
    b.compact();
    size_t want = std::min(b.room(), read_size_);
    ssize_t n = read(fd, b.data.data() + b.end, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      exit_status st = push(0, mode::kCut);
      if (st == kOk && !out_.flush()) st = kFatal;
      prog_.message("cannot read %s: %s", name.c_str(), strerror(e));
      return st == kOk ? kFatal : st;
    }
    b.end += static_cast<size_t>(n);
    prog_.add(static_cast<uint64_t>(n));
    exit_status st = push(0, n == 0 ? mode::kEnd : mode::kMore);
    if (st != kOk) return st;
    // Written before what the caller does next (a message, the next file).
    if (n == 0) return out_.flush() ? kOk : kFatal;
  }
}

}  // namespace icvconv
