// Every exported routine that reads or writes a caller's buffer, with the
// buffers placed against inaccessible pages: input and output ending exactly
// at a guard page, and starting right after one (the dispatchers read the
// bytes just before the input pointer). Any access one byte beyond the
// buffers faults and ends the test. Rooms go from 0 to what the call needs,
// input lengths through every cut of units and hex notations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "behavior_names.h"
#include "fast_path_check.h"
#include "guard.h"
#include "test_util.h"
#include "utf32_to_pck/conversion.h"

namespace {

using robust::GuardedPage;
using vt::be32;
using vt::Bytes;
using vt::cat;
using vt::le32;

const int kBehaviors[] = {0,
                          REPL,
                          IL_DISCARD,
                          IL_HEX,
                          IL_RESTORE,
                          NI_RESTORE | NI_HEX,
                          IL_HEX | NI_HEX | IL_RESTORE,
                          REPL | NI_DISCARD,
                          REPL | TRANSLIT | NI_RESTORE,
                          CONV_IGNORE_NULL | IL_HEX};

Bytes notation(const char *six, bool big_endian = false) {
  Bytes b;
  for (int i = 0; i < 6; ++i) {
    const uint32_t u = static_cast<unsigned char>(six[i]);
    b = cat(b, big_endian ? be32({u}) : le32({u}));
  }
  return b;
}

// Streams whose every prefix is tried: notations (whole, broken, lower-case
// digit), illegal units, characters without PCK code, marks, a NUL.
std::vector<Bytes> utf32_streams() {
  return {
      cat(notation("IL--4A"), le32({0x41})),
      cat(notation("NI--A0"), notation("NI--a0")),
      cat(le32({0x49, 0x4C, 0x2D, 0x2D, 0x34}), le32({0xD800, 0x4E})),
      le32({0xD800, 0x1F600, 0xFF5E, 0x20AC, 0x110000, 0x3042, 0xFFFE}),
      cat(be32({0xFEFF}), notation("IL--FF", true)),
      cat(le32({0xFEFF, 0x41, 0}), be32({0xFEFF, 0x42})),
  };
}

// Runs `call` on every prefix of every stream, with the input ending at a
// guard page and starting right after one, and the output room from 0 to
// what the prefix needs, at the end of a guarded page and at its start.
// `call` gets the input pointer and length, the output pointer and room, and
// returns the bytes written.
using Call =
    std::function<size_t(unsigned char *, size_t, unsigned char *, size_t)>;

void sweep(const std::vector<Bytes> &streams, const Call &call) {
  GuardedPage in_page, out_page;
  for (const Bytes &s : streams) {
    for (size_t len = 0; len <= s.size(); ++len) {
      const Bytes in(s.begin(), s.begin() + static_cast<long>(len));
      // What the prefix needs, measured with ample room.
      const size_t needed = call(in_page.place_at_end(in), len,
                                 out_page.start(), out_page.size());
      for (size_t room = 0; room <= needed + 1; ++room) {
        call(in_page.place_at_end(in), len, out_page.end() - room, room);
        call(in_page.place_at_start(in), len, out_page.start(), room);
      }
    }
  }
}

TEST(GuardPage, Iconv) {
  for (int behavior : kBehaviors) {
    SCOPED_TRACE(behavior);
    for (int string_mode = 0; string_mode < 2; ++string_mode) {
      sweep(utf32_streams(), [&](unsigned char *in, size_t len,
                                 unsigned char *out, size_t room) {
        vt::Descriptor d(behavior);
        d->string_mode = static_cast<uint32_t>(string_mode);
        char *ip = reinterpret_cast<char *>(in);
        char *op = reinterpret_cast<char *>(out);
        size_t inleft = len;
        size_t outleft = room;
        _icv_iconv(d.get(), &ip, &inleft, &op, &outleft);
        EXPECT_EQ(
            static_cast<size_t>(ip - reinterpret_cast<char *>(in)) + inleft,
            len);
        return room - outleft;
      });
    }
  }
}

TEST(GuardPage, Iconvstr) {
  for (int flags = 0; flags < 4; ++flags) {
    sweep(utf32_streams(),
          [&](unsigned char *in, size_t len, unsigned char *out, size_t room) {
            size_t inlen = len;
            size_t outlen = room;
            _icv_iconvstr(reinterpret_cast<char *>(in), &inlen,
                          reinterpret_cast<char *>(out), &outlen, flags);
            EXPECT_LE(inlen, len);
            return room - outlen;
          });
  }
}

// Long runs of ordinary characters take the block-wise fast path, with
// streaming stores for the spans of ASCII once a run is long enough (and
// its output aligned, as for kBig - 1 units), in every kernel this build
// and CPU have. Input and output end at a guard page; lengths fall on and
// around block boundaries, the room is exact or a few bytes short, and the
// run ends in a character that stops the blocks. The output must equal what
// small calls produce.
TEST(GuardPage, LongRuns) {
  const size_t kBig = (size_t{1} << 19) + 13;  // units, past the stream limit
  GuardedPage in_page((kBig * 4 + 8191) / 4096 + 1);
  GuardedPage out_page((kBig * 4 + 8191) / 4096 + 1);
  Bytes text(kBig * 4);
  const uint32_t chars[] = {0x3042, 0x41,   0x4E00, 0xFF61, 0x2116, 0xE000,
                            0x3000, 0x30A2, 0x5B57, 0x9FA0, 0x7E};
  for (size_t i = 0; i < kBig; ++i) {
    // Spans of 64 ASCII characters and of 64 mixed ones, in turn.
    const uint32_t u =
        (i / 64) % 2 == 0 ? 0x21 + (i * 5) % 0x5E : chars[(i * 7 + i / 9) % 11];
    for (int k = 0; k < 4; ++k) {
      text[i * 4 + k] = static_cast<unsigned char>(u >> (8 * k));
    }
  }
  // Reference: the same units converted in calls of 100 units, too short
  // for streaming stores.
  Bytes expected;
  {
    vt::Descriptor d;
    for (size_t at = 0; at < text.size(); at += 400) {
      const size_t n = std::min<size_t>(400, text.size() - at);
      const Bytes piece(text.begin() + static_cast<long>(at),
                        text.begin() + static_cast<long>(at + n));
      const Bytes out = vt::iconv_call(d.get(), piece, 2 * n).out;
      expected.insert(expected.end(), out.begin(), out.end());
    }
  }
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  lengths.push_back(kBig - 1);
  lengths.push_back(kBig);
  for (const vok::Path path : vt::fast_path::kernels(
           vok::utf32_to_pck::path_available, "utf32_to_pck")) {
    SCOPED_TRACE(testing::Message() << "kernel " << static_cast<int>(path));
    for (size_t units : lengths) {
      for (uint32_t last : {0u, 0x1F600u, 0xD800u, 0x49u}) {
        Bytes in(text.begin(), text.begin() + static_cast<long>(units * 4));
        if (last != 0) in = cat(in, le32({last}));
        for (int behavior : {0, IL_HEX, NI_RESTORE}) {
          vt::Descriptor ample(behavior);
          const size_t needed = [&] {
            char *ip = reinterpret_cast<char *>(in_page.place_at_end(in));
            char *op = reinterpret_cast<char *>(out_page.start());
            size_t inleft = in.size();
            size_t outleft = out_page.size();
            vok::utf32_to_pck::convert(ample.get(), &ip, &inleft, &op, &outleft,
                                       path);
            return out_page.size() - outleft;
          }();
          ASSERT_GE(needed, units * 4);
          ASSERT_TRUE(std::equal(out_page.start(), out_page.start() + units * 4,
                                 expected.begin()))
              << units << " units";
          for (size_t room = needed > 5 ? needed - 5 : 0; room <= needed;
               ++room) {
            vt::Descriptor d(behavior);
            char *ip = reinterpret_cast<char *>(in_page.place_at_end(in));
            char *op = reinterpret_cast<char *>(out_page.end() - room);
            size_t inleft = in.size();
            size_t outleft = room;
            vok::utf32_to_pck::convert(d.get(), &ip, &inleft, &op, &outleft,
                                       path);
            // Short of room, every whole character before the last fits.
            EXPECT_EQ(room - outleft,
                      room < needed ? std::min(room / 4, units) * 4 : needed)
                << units << " units, last " << last << ", room " << room;
          }
        }
      }
    }
  }
}

// The readers of wide-character input, in a converter's loop; each call
// gets the room under test.
using Reader = ssize_t (*)(uint16_t *, unsigned char **, size_t *,
                           unsigned char **, size_t *, icv_state *);

void sweep_reader(Reader read) {
  const std::vector<Bytes> streams = {
      cat(notation("IL--4A"), le32({0x41})),
      cat(notation("NI--A0"), notation("NI--a0")),
      cat(le32({0x49, 0x4C, 0x2D, 0x2D, 0x34}), le32({0xFFFFFFFF, 0x4E})),
      le32({0x80, 0x13F, 0x3C7A, 0x30001200, 0x10000020, 0x742, 0xB1}),
  };
  for (int behavior : kBehaviors) {
    SCOPED_TRACE(behavior);
    sweep(streams,
          [&](unsigned char *in, size_t len, unsigned char *out, size_t room) {
            vt::Descriptor d(behavior);
            size_t inleft = len;
            size_t written = 0;
            // With ample room one buffer takes all output; otherwise each call
            // is offered the same room again.
            while (inleft > 0) {
              unsigned char *o = out;
              size_t outleft = room;
              uint16_t code;
              if (read(&code, &in, &inleft, &o, &outleft, d.get()) == -1) break;
              written += room - outleft;
              if (room > 1024) {
                out = o;
                room = outleft;
              }
            }
            return written;
          });
  }
}

TEST(GuardPage, PckReader) { sweep_reader(__read_pckwchar); }
TEST(GuardPage, EucReader) { sweep_reader(__read_eucwchar); }

// The restorers read one unit before the input pointer and five after it,
// but only when the input count says those five are there.
TEST(GuardPage, Restorers) {
  GuardedPage in_page, out_page;
  vt::Descriptor d(IL_RESTORE | NI_RESTORE);
  for (const char *six : {"IL--4A", "NI--A0", "NI--a0", "IL-+4A"}) {
    for (int order = 0; order < 2; ++order) {
      const bool big = order == 0;
      d->little_endian = big ? 0 : 1;
      const Bytes full = notation(six, big);
      for (size_t len = 4; len <= full.size(); ++len) {
        const Bytes in(full.begin(), full.begin() + static_cast<long>(len));
        for (size_t room = 0; room < 2; ++room) {
          for (int at_start = 0; at_start < 2; ++at_start) {
            auto run = [&](auto restore, size_t unit) {
              unsigned char *p = at_start ? in_page.place_at_start(in)
                                          : in_page.place_at_end(in);
              unsigned char *ip = p + unit;
              size_t inleft = len - unit;
              unsigned char *op = out_page.end() - room;
              size_t outleft = room;
              const ssize_t r = restore(&ip, &inleft, &op, &outleft, d.get());
              if (len < full.size()) {
                EXPECT_EQ(r, 0) << six << " " << len;
              }
            };
            run(__restore_hex_ucs, 4);
            if (!big) run(__restore_hex_wchar, 4);
          }
        }
      }
    }
  }
  // Byte input: the notation is six bytes, and the count may say fewer than
  // five follow the pointer.
  for (const char *six : {"IL--4A", "NI--A0", "NI--4a"}) {
    const Bytes full(six, six + 6);
    for (size_t len = 1; len <= 6; ++len) {
      const Bytes in(full.begin(), full.begin() + static_cast<long>(len));
      for (size_t room = 0; room < 2; ++room) {
        for (int at_start = 0; at_start < 2; ++at_start) {
          unsigned char *p =
              at_start ? in_page.place_at_start(in) : in_page.place_at_end(in);
          unsigned char *ip = p + 1;
          size_t inleft = len - 1;
          unsigned char *op = out_page.end() - room;
          size_t outleft = room;
          const ssize_t r =
              __restore_hex_ascii(&ip, &inleft, &op, &outleft, d.get());
          if (len < 6) {
            EXPECT_EQ(r, 0) << six << " " << len;
          }
        }
      }
    }
  }
}

// An encoder writes into the room it is given and nowhere else. `write`
// takes the output pointer and room and returns the bytes written or -1.
void sweep_room(
    size_t needed_at_most,
    const std::function<ssize_t(unsigned char **, size_t *)> &write) {
  GuardedPage out_page;
  for (size_t room = 0; room <= needed_at_most; ++room) {
    for (int at_start = 0; at_start < 2; ++at_start) {
      unsigned char *o = at_start ? out_page.start() : out_page.end() - room;
      size_t left = room;
      write(&o, &left);
    }
  }
}

TEST(GuardPage, Encoders) {
  GuardedPage in_page;
  // The input pointer lies one byte into the page, after the byte that
  // __replace_invalid_utf32 may report.
  unsigned char *in = in_page.place_at_start({0x80}) + 1;
  esc_history_buf history{};
  for (unsigned char b : {0x1B, 0x26, 0x40, 0x1B, 0x24, 0x42, 0x41}) {
    __putbuf(&history, b);
  }
  for (int with_history = 0; with_history < 2; ++with_history) {
    for (uint32_t shift = 0; shift < 2; ++shift) {
      for (uint32_t repl : {0x3Fu, 0xFFFDu, 0xA1A1u, 0x8FA2B7u, 0x10FFFFu}) {
        for (int behavior : {0, NI_HEX, NI_DISCARD}) {
          vt::Descriptor d(behavior);
          d->esc_history = with_history ? &history : nullptr;
          d->shift_state = shift;
          d->replacement_char = repl;
          using HexFn =
              ssize_t (*)(unsigned char, unsigned char **, unsigned char **,
                          size_t *, icv_state *, int);
          for (HexFn hex : {__replace_hex_wchar, __replace_hex_ascii,
                            __replace_hex_iso2022jp, __replace_hex_utf32}) {
            for (int flag : {0, 1, HEX_CONTINUATION, 1 | HEX_CONTINUATION}) {
              sweep_room(4 * 24 + 8, [&](unsigned char **o, size_t *l) {
                unsigned char *ip = in;
                return hex(0xA4, &ip, o, l, d.get(), flag);
              });
            }
          }
          sweep_room(8, [&](unsigned char **o, size_t *l) {
            return __replace_invalid_wchar(o, l, d.get());
          });
          sweep_room(8, [&](unsigned char **o, size_t *l) {
            return __replace_invalid_ascii(o, l, d.get());
          });
          sweep_room(16, [&](unsigned char **o, size_t *l) {
            return __replace_invalid_iso2022jp(o, l, d.get());
          });
          sweep_room(32, [&](unsigned char **o, size_t *l) {
            unsigned char *ip = in;
            return __replace_invalid_utf32(&ip, o, l, d.get());
          });
        }
      }
    }
  }
}

// The dispatchers report the n bytes just before the input pointer; with
// the input starting right after a guard page, a read of one more faults.
TEST(GuardPage, Dispatchers) {
  GuardedPage in_page;
  const Bytes unit = {0x00, 0xD8, 0x00, 0x00};
  for (int behavior : {IL_DISCARD, IL_HEX, REPL, IL_HEX | REPL, NI_HEX,
                       NI_DISCARD, TRANSLIT, NI_HEX | REPL}) {
    for (int n = 0; n <= 4; ++n) {
      unsigned char *start = in_page.place_at_start(unit);
      vt::Descriptor d(behavior);
      sweep_room(4 * 24 + 8, [&](unsigned char **o, size_t *l) {
        unsigned char *ip = start + n;
        size_t inleft = 4 - static_cast<size_t>(n);
        return __icv_illegal(&ip, &inleft, o, l, d.get(), n);
      });
      sweep_room(4 * 24 + 8, [&](unsigned char **o, size_t *l) {
        unsigned char *ip = start + n;
        return __icv_non_identical(&ip, o, l, d.get(), n);
      });
      sweep_room(8, [&](unsigned char **o, size_t *l) {
        unsigned char *ip = start + n;
        return __icv_invalid(&ip, o, l, d.get());
      });
    }
  }
}

}  // namespace
