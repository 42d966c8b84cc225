// Exact input offsets through a twin converter (see offset_tracker.h).
#include "offset_tracker.h"

#include <algorithm>

namespace icvconv {

void offset_tracker::restart() {
  in_total_ = out_total_ = twin_in_ = twin_out_ = 0;
  pending_ = nullptr;
  pending_len_ = 0;
  marks_.assign(1, {0, 0});
}

void offset_tracker::catch_up() {
  if (twin_in_ < in_total_ || twin_out_ < out_total_) settle(twin_out_);
}

void offset_tracker::stepped(size_t used, size_t made) {
  in_total_ += used;
  out_total_ += made;
  twin_in_ += used;
  twin_out_ += made;
  mark();
}

void offset_tracker::took(const char *in, size_t given, size_t used,
                          size_t made, bool end) {
  catch_up();
  // The twin gets all the input the converter was given: what it took may
  // depend on what came after (a byte that makes the one before illegal).
  pending_ = in;
  pending_len_ = given;
  pending_end_ = end;
  in_total_ += used;
  out_total_ += made;
}

void offset_tracker::wrote(size_t made) {
  catch_up();
  out_total_ += made;
  twin_out_ += made;
  mark();
}

void offset_tracker::mark() {
  if (!marks_.empty() && marks_.back().first == twin_out_)
    marks_.back().second = twin_in_;
  else
    marks_.emplace_back(twin_out_, twin_in_);
}

// Runs the twin over the pending input with `room` bytes of output.
void offset_tracker::replay(size_t room) {
  if (scratch_.size() < room + 1) scratch_.resize(room + 1);
  step s = twin_(pending_, pending_len_, scratch_.data(), room, pending_end_);
  size_t used = std::min(s.used, pending_len_);
  pending_ += used;
  pending_len_ -= used;
  twin_in_ += used;
  twin_out_ += std::min(s.made, room);
}

// Runs the twin up to output position `target`, then through any input
// that writes nothing (a skipped byte, a mark, a byte the host writes its
// own text for): such input belongs to the character after it. The twin
// may stop early (at the host's text), so it is run until it stands.
void offset_tracker::advance(uint64_t target) {
  // Never past what the stage's converter took: the input after it was
  // only given for what it tells about the input before.
  while (twin_in_ < in_total_) {
    uint64_t in0 = twin_in_, out0 = twin_out_;
    replay(target > twin_out_ ? static_cast<size_t>(target - twin_out_) : 0);
    if (twin_in_ == in0 && twin_out_ == out0) break;
  }
  if (escapes_) pass_escapes();
}

// A converter takes nothing while it has no room for a character, also not
// an escape sequence that writes nothing; with room it would take the
// character after it too. So an escape sequence the twin stands at is
// given to it alone, a byte more at a time until it is taken.
void offset_tracker::pass_escapes() {
  constexpr size_t kLongest = 8;  // bytes of the longest escape sequence
  if (scratch_.size() < 4096) scratch_.resize(4096);
  while (twin_in_ < in_total_ && pending_len_ > 0 && *pending_ == '\x1b') {
    step s;
    for (size_t k = 1; k <= std::min(kLongest, pending_len_) && s.used == 0;
         ++k)
      s = twin_(pending_, k, scratch_.data(), scratch_.size(), false);
    size_t used = std::min(s.used, pending_len_);
    if (used == 0 || s.made > 0) return;  // not one, or not alone
    pending_ += used;
    pending_len_ -= used;
    twin_in_ += used;
  }
}

void offset_tracker::settle(uint64_t out_pos) {
  advance(out_pos);
  mark();
  // Character by character through what the next stage left untaken.
  size_t room = 1;
  while (twin_in_ < in_total_ || twin_out_ < out_total_) {
    uint64_t in0 = twin_in_, out0 = twin_out_;
    replay(room);
    if (twin_in_ == in0 && twin_out_ == out0) {
      if (++room <= 4096) continue;
      // The twin no longer follows; later offsets are counted from here.
      twin_in_ = in_total_;
      twin_out_ = out_total_;
      mark();
      break;
    }
    advance(twin_out_);
    mark();
    room = 1;
  }
  pending_len_ = 0;
  // Keep the boundaries from out_pos on, and the last one before it.
  auto first =
      std::upper_bound(marks_.begin(), marks_.end(), out_pos,
                       [](uint64_t v, const std::pair<uint64_t, uint64_t> &m) {
                         return v < m.first;
                       });
  if (first != marks_.begin()) --first;
  marks_.erase(marks_.begin(), first);
}

uint64_t offset_tracker::input_offset(uint64_t out_pos) {
  if (out_pos >= twin_out_ && twin_in_ < in_total_) {
    advance(out_pos);
    mark();
  }
  uint64_t in = twin_in_;
  for (const auto &m : marks_) {
    if (m.first > out_pos) break;
    in = m.second;
  }
  return in;
}

}  // namespace icvconv
