/*
 * Test driver for the glibc bridge.
 *
 *   bridge_probe selftest     iconv(3) checks through the bridge; GCONV_PATH
 *                             must name the folder with the bridge
 *   bridge_probe direct [-c]  UTF-32LE on stdin to PCK wide characters on
 *                             stdout, by the module alone (the reference);
 *                             -c drops what glibc's -c drops
 *   bridge_probe gen N        N characters of generated Japanese text in
 *                             UTF-8 on stdout
 */
#include <errno.h>
#include <iconv.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "probe_util.h"
#include "vok_iconv.h"

#define TO_PCK "WCHAR_T-PCK"

/* ------------------------------------------------------------------------ */
/* Growing byte buffer (probe_util.h), as UTF-8. */

static void buf_utf8(buf *b, uint32_t c) {
  unsigned char u[4];
  size_t n;
  if (c < 0x80) {
    u[0] = (unsigned char)c;
    n = 1;
  } else if (c < 0x800) {
    u[0] = 0xC0 | (c >> 6);
    u[1] = 0x80 | (c & 0x3F);
    n = 2;
  } else if (c < 0x10000) {
    u[0] = 0xE0 | (c >> 12);
    u[1] = 0x80 | ((c >> 6) & 0x3F);
    u[2] = 0x80 | (c & 0x3F);
    n = 3;
  } else {
    u[0] = 0xF0 | (c >> 18);
    u[1] = 0x80 | ((c >> 12) & 0x3F);
    u[2] = 0x80 | ((c >> 6) & 0x3F);
    u[3] = 0x80 | (c & 0x3F);
    n = 4;
  }
  buf_put(b, u, n);
}

static void hexdump(const char *what, const unsigned char *p, size_t n) {
  fprintf(stderr, "  %s (%zu):", what, n);
  for (size_t i = 0; i < n && i < 64; ++i) fprintf(stderr, " %02X", p[i]);
  fputc('\n', stderr);
}

static iconv_t open_pck(const char *suffix) {
  char name[64];
  snprintf(name, sizeof name, "%s%s", TO_PCK, suffix);
  iconv_t cd = iconv_open(name, "UTF-8");
  if (cd == (iconv_t)-1) {
    fprintf(stderr, "iconv_open(%s, UTF-8): %s (is GCONV_PATH set?)\n", name,
            strerror(errno));
    exit(2);
  }
  return cd;
}

/* ------------------------------------------------------------------------ */
/* Single conversions against expected bytes. */

typedef struct {
  const char *name;
  const char *suffix; /* "" or "//IGNORE" */
  const char *utf8;
  size_t len;
  const char *expect_hex; /* output, as pckwchar values in hex */
  long result;            /* iconv result, -1 for failure */
  int err;                /* errno when result is -1 */
  long consumed;          /* input bytes consumed, -1 for all */
} single_case;

/* A string literal and its length, embedded NULs included. */
#define LIT(s) s, sizeof(s) - 1

static const single_case singles[] = {
    {"ascii, kana, kanji", "", LIT("A\xE3\x81\x82\xE4\xBA\x9C"),
     "00000041 00000260 0000085F", 0, 0, -1},
    {"NEC, IBM, user-defined, half-width, yen", "",
     LIT("\xE2\x84\x96\xE2\x85\xB0\xEE\x80\x80\xEE\x8E\xAC\xEF\xBD\xA1\xC2"
         "\xA5"),
     "00000742 000039BD 00002FBD 000034BD 000000A1 0000005C", 0, 0, -1},
    /* U+FF5E (JIS X 0212 only), U+20AC (no code at all), U+1F600 (astral)
       have no PCK code: an error at the first of them; '?' each, counted,
       under //TRANSLIT; dropped and reported at the end under //IGNORE. */
    {"no PCK code", "", LIT("a\xEF\xBD\x9E\xE2\x82\xAC\xF0\x9F\x98\x80z"),
     "00000061", -1, EILSEQ, 1},
    {"no PCK code, transliterated", "//TRANSLIT",
     LIT("a\xEF\xBD\x9E\xE2\x82\xAC\xF0\x9F\x98\x80z"),
     "00000061 0000003F 0000003F 0000003F 0000007A", 3, 0, -1},
    {"no PCK code, ignored", "//IGNORE",
     LIT("a\xEF\xBD\x9E\xE2\x82\xAC\xF0\x9F\x98\x80z"), "00000061 0000007A", -1,
     EILSEQ, -1},
    {"no PCK code, both", "//TRANSLIT//IGNORE",
     LIT("a\xEF\xBD\x9E\xEF\xBF\xBFz"), "00000061 0000003F 0000007A", -1,
     EILSEQ, -1},
    /* A leading U+FEFF is a character, not a byte-order mark. */
    {"leading U+FEFF", "",
     LIT("\xEF\xBB\xBF"
         "A"),
     "", -1, EILSEQ, 0},
    {"leading U+FEFF, transliterated", "//TRANSLIT",
     LIT("\xEF\xBB\xBF"
         "A"),
     "0000003F 00000041", 1, 0, -1},
    {"U+FEFF in mid stream", "//TRANSLIT", LIT("A\xEF\xBB\xBF"),
     "00000041 0000003F", 1, 0, -1},
    /* U+FFFF and values above U+10FFFF pass glibc's UTF-8 decoder and are
       rejected by the module at their exact position. */
    {"U+FFFF", "",
     LIT("AB\xEF\xBF\xBF"
         "C"),
     "00000041 00000042", -1, EILSEQ, 2},
    {"above U+10FFFF", "",
     LIT("\xE3\x81\x82\xF4\x90\x80\x80"
         "C"),
     "00000260", -1, EILSEQ, 3},
    {"invalid UTF-8", "",
     LIT("A\xFF"
         "B"),
     "00000041", -1, EILSEQ, 1},
    /* Ignored illegal input is dropped, and, as glibc's own conversions
       do, the call still reports EILSEQ once the input is used up. */
    {"U+FFFF ignored", "//IGNORE",
     LIT("AB\xEF\xBF\xBF"
         "C\xEF\xBD\x9E"),
     "00000041 00000042 00000043", -1, EILSEQ, -1},
    {"NUL is a character", "", LIT("A\0B"), "00000041 00000000 00000042", 0, 0,
     -1},
};

static size_t parse_expect(const char *hex, unsigned char *out) {
  size_t n = 0;
  while (*hex) {
    char *end;
    unsigned long v = strtoul(hex, &end, 16);
    if (end == hex) break;
    for (int i = 0; i < 4; ++i) out[n++] = (unsigned char)(v >> (8 * i));
    hex = end;
  }
  return n;
}

static void test_singles(void) {
  for (size_t i = 0; i < sizeof singles / sizeof singles[0]; ++i) {
    const single_case *c = &singles[i];
    iconv_t cd = open_pck(c->suffix);
    size_t n = c->len;
    run_result r = run_iconv(cd, (const unsigned char *)c->utf8, n, 256);
    unsigned char expect[256];
    size_t en = parse_expect(c->expect_hex, expect);
    size_t consumed = c->consumed < 0 ? n : (size_t)c->consumed;
    int same = r.out.len == en && (en == 0 || memcmp(r.out.p, expect, en) == 0);
    CHECK(same, "%s", c->name);
    if (!same) {
      hexdump("got", r.out.p, r.out.len);
      hexdump("want", expect, en);
    }
    CHECK((long)r.last_result == c->result, "%s: result %ld, want %ld", c->name,
          (long)r.last_result, c->result);
    if (c->result == -1)
      CHECK(r.last_errno == c->err, "%s: errno %s", c->name,
            strerror(r.last_errno));
    CHECK(r.consumed == consumed, "%s: consumed %zu, want %zu", c->name,
          r.consumed, consumed);
    free(r.out.p);
    iconv_close(cd);
  }
}

/* ------------------------------------------------------------------------ */
/* A mixed text of known characters, for the buffer tests. */

typedef struct {
  buf utf8;
  size_t *offset;     /* UTF-8 offset of each character */
  unsigned char *odd; /* 1 when the character has no PCK code */
  size_t count;
} text;

static void text_add(text *t, uint32_t c, int odd) {
  t->offset = realloc(t->offset, (t->count + 1) * sizeof *t->offset);
  t->odd = realloc(t->odd, t->count + 1);
  if (t->offset == NULL || t->odd == NULL) abort();
  t->offset[t->count] = t->utf8.len;
  t->odd[t->count] = (unsigned char)odd;
  ++t->count;
  buf_utf8(&t->utf8, c);
}

static text mixed_text(void) {
  static const uint32_t plain[] = {0x3042, 0x4E9C, 0x0041, 0xFF71, 0x2116,
                                   0x2170, 0xE000, 0x00A5, 0x7E8A, 0x30F6};
  static const uint32_t odd[] = {0xFF5E, 0x20AC, 0x1F600, 0xFEFF};
  text t = {{0}, NULL, NULL, 0};
  text_add(&t, 0xFEFF, 1);
  for (int i = 0; i < 97; ++i) {
    text_add(&t, plain[(i * 7) % 10], 0);
    if (i % 5 == 2) text_add(&t, odd[i % 4], 1);
  }
  return t;
}

/* Irreversible characters from input offset `from` on. */
static size_t odd_from(const text *t, size_t from) {
  size_t n = 0;
  for (size_t i = 0; i < t->count; ++i)
    if (t->offset[i] >= from) n += t->odd[i];
  return n;
}

/* Output rooms from 1 byte up: every split of the output must give the
   same bytes as one large buffer, and the final call's result must count
   exactly the irreversible characters it consumed.  Rooms below one wide
   character can take nothing. */
static void test_output_boundaries(void) {
  text t = mixed_text();
  const char *suffixes[] = {"//TRANSLIT", "//IGNORE"};
  for (int s = 0; s < 2; ++s) {
    iconv_t cd = open_pck(suffixes[s]);
    run_result whole = run_iconv(cd, t.utf8.p, t.utf8.len, 1 << 16);
    CHECK(whole.last_result == (s == 0 ? odd_from(&t, 0) : (size_t)-1),
          "%s whole: result %zu", suffixes[s], whole.last_result);
    CHECK(whole.out.len == 4 * (s == 0 ? t.count : t.count - odd_from(&t, 0)),
          "%s whole: %zu bytes", suffixes[s], whole.out.len);
    for (size_t room = 1; room <= 41; ++room) {
      iconv(cd, NULL, NULL, NULL, NULL);
      run_result r = run_iconv(cd, t.utf8.p, t.utf8.len, room);
      if (room < 4) {
        CHECK(r.last_errno == E2BIG && r.consumed == 0 && r.out.len == 0,
              "%s room %zu", suffixes[s], room);
      } else {
        CHECK(r.out.len == whole.out.len &&
                  memcmp(r.out.p, whole.out.p, r.out.len) == 0,
              "%s room %zu: output differs", suffixes[s], room);
        CHECK(r.consumed == t.utf8.len, "%s room %zu: consumed %zu",
              suffixes[s], room, r.consumed);
        /* //IGNORE reports the drops once the input is used up. */
        size_t want = s == 0 ? odd_from(&t, r.final_start) : (size_t)-1;
        CHECK(r.last_result == want, "%s room %zu: result %zu, want %zu",
              suffixes[s], room, r.last_result, want);
      }
      free(r.out.p);
    }
    free(whole.out.p);
    iconv_close(cd);
  }
  free(t.utf8.p);
  free(t.offset);
  free(t.odd);
}

/* Input fed in pieces of k bytes, cut anywhere in a UTF-8 sequence. */
static void test_input_pieces(void) {
  text t = mixed_text();
  iconv_t cd = open_pck("//TRANSLIT");
  run_result whole = run_iconv(cd, t.utf8.p, t.utf8.len, 1 << 16);
  for (size_t k = 1; k <= 7; ++k) {
    iconv(cd, NULL, NULL, NULL, NULL);
    buf out = {0};
    unsigned char chunk[1 << 12];
    char *ip = (char *)t.utf8.p;
    size_t pending = 0; /* bytes handed over but not consumed yet */
    size_t pos = 0;
    int bad = 0;
    while (pos < t.utf8.len || pending) {
      size_t add = t.utf8.len - pos < k ? t.utf8.len - pos : k;
      pos += add;
      size_t il = pending + add;
      char *op = (char *)chunk;
      size_t ol = sizeof chunk;
      size_t res = iconv(cd, &ip, &il, &op, &ol);
      buf_put(&out, chunk, sizeof chunk - ol);
      pending = il;
      if (res == (size_t)-1 && errno != EINVAL) {
        bad = 1;
        break;
      }
      if (add == 0 && pending) {
        bad = 1; /* a cut sequence left at the end */
        break;
      }
    }
    CHECK(!bad && out.len == whole.out.len &&
              memcmp(out.p, whole.out.p, out.len) == 0,
          "input pieces of %zu bytes", k);
    free(out.p);
  }
  free(whole.out.p);
  iconv_close(cd);
  free(t.utf8.p);
  free(t.offset);
  free(t.odd);
}

/* Resets write nothing and leave the descriptor ready for a new text. */
static void test_reset(void) {
  iconv_t cd = open_pck("//TRANSLIT");
  const char *in = "\xE3\x81\x82";
  run_result r = run_iconv(cd, (const unsigned char *)in, 3, 64);
  free(r.out.p);

  unsigned char out[16];
  char *op = (char *)out;
  size_t ol = sizeof out;
  CHECK(iconv(cd, NULL, NULL, &op, &ol) == 0 && ol == sizeof out,
        "reset with output writes nothing");
  CHECK(iconv(cd, NULL, NULL, NULL, NULL) == 0, "reset without output");
  r = run_iconv(cd, (const unsigned char *)"\xEF\xBB\xBF" "A", 4, 64);
  CHECK(r.out.len == 8 && r.out.p[0] == 0x3F && r.out.p[4] == 0x41 &&
            r.last_result == 1,
        "after reset a leading U+FEFF is still a character");
  free(r.out.p);
  iconv_close(cd);
}

/* An illegal unit dropped in a call that ends on a full output buffer is
   still reported when the input is used up. */
static void test_ignore_report_across_calls(void) {
  iconv_t cd = open_pck("//IGNORE");
  const char *in =
      "A\xEF\xBF\xBF"
      "BCDEFGH";
  run_result r = run_iconv(cd, (const unsigned char *)in, strlen(in), 8);
  CHECK(r.last_result == (size_t)-1 && r.last_errno == EILSEQ &&
            r.consumed == strlen(in) && r.out.len == 32,
        "drop reported after E2BIG: result %zd errno %d out %zu",
        (ssize_t)r.last_result, r.last_errno, r.out.len);
  free(r.out.p);
  /* Reported once: the next text is clean. */
  r = run_iconv(cd, (const unsigned char *)"AB", 2, 64);
  CHECK(r.last_result == 0, "report not repeated");
  free(r.out.p);
  iconv_close(cd);
}

/* A drop in the call that stops on a cut UTF-8 sequence is reported
   first (EILSEQ, everything before the cut consumed); the cut sequence on
   the next call (EINVAL). */
static void test_ignore_report_before_incomplete(void) {
  iconv_t cd = open_pck("//IGNORE");
  char in[] =
      "A\xEF\xBF\xBF"
      "B\xE3\x81";
  unsigned char out[64];
  char *ip = in, *op = (char *)out;
  size_t il = strlen(in), ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  CHECK(r == (size_t)-1 && errno == EILSEQ && il == 2 && ol == 56,
        "drop before a cut sequence: result %zd, %zu left", (ssize_t)r, il);
  r = iconv(cd, &ip, &il, &op, &ol);
  CHECK(r == (size_t)-1 && errno == EINVAL && il == 2,
        "then the cut sequence: result %zd", (ssize_t)r);
  iconv_close(cd);
}

/* Descriptors of the same conversion share glibc's step; their
   conversions must not affect each other. */
static void test_interleaved_descriptors(void) {
  text t = mixed_text();
  iconv_t a = open_pck("//TRANSLIT"), b = open_pck("//IGNORE");
  run_result wa = run_iconv(a, t.utf8.p, t.utf8.len, 1 << 16);
  run_result wb = run_iconv(b, t.utf8.p, t.utf8.len, 1 << 16);
  iconv(a, NULL, NULL, NULL, NULL);
  iconv(b, NULL, NULL, NULL, NULL);
  buf oa = {0}, ob = {0};
  char *ia = (char *)t.utf8.p, *ib = (char *)t.utf8.p;
  size_t la = t.utf8.len, lb = t.utf8.len;
  unsigned char chunk[12];
  while (la || lb) {
    char *op = (char *)chunk;
    size_t ol = sizeof chunk;
    iconv(a, &ia, &la, &op, &ol);
    buf_put(&oa, chunk, sizeof chunk - ol);
    op = (char *)chunk;
    ol = sizeof chunk;
    iconv(b, &ib, &lb, &op, &ol);
    buf_put(&ob, chunk, sizeof chunk - ol);
  }
  CHECK(oa.len == wa.out.len && memcmp(oa.p, wa.out.p, oa.len) == 0,
        "plain descriptor interleaved");
  CHECK(ob.len == wb.out.len && memcmp(ob.p, wb.out.p, ob.len) == 0,
        "ignoring descriptor interleaved");
  free(oa.p);
  free(ob.p);
  free(wa.out.p);
  free(wb.out.p);
  iconv_close(a);
  iconv_close(b);
  free(t.utf8.p);
  free(t.offset);
  free(t.odd);
}

/* Threads with descriptors of their own run through the one step that
   glibc shares among them (run under the thread sanitizer too). */
typedef struct {
  const text *t;
  const buf *want;
  int ignore;
  int ok;
} thread_job;

static void *thread_main(void *arg) {
  thread_job *job = arg;
  iconv_t cd = open_pck(job->ignore ? "//IGNORE" : "//TRANSLIT");
  job->ok = 1;
  for (int i = 0; i < 40; ++i) {
    run_result r = run_iconv(cd, job->t->utf8.p, job->t->utf8.len, 64);
    if (r.out.len != job->want->len ||
        memcmp(r.out.p, job->want->p, r.out.len) != 0)
      job->ok = 0;
    free(r.out.p);
  }
  iconv_close(cd);
  return NULL;
}

static void test_threads(void) {
  text t = mixed_text();
  run_result want[2];
  for (int ignore = 0; ignore < 2; ++ignore) {
    iconv_t cd = open_pck(ignore ? "//IGNORE" : "//TRANSLIT");
    want[ignore] = run_iconv(cd, t.utf8.p, t.utf8.len, 1 << 16);
    iconv_close(cd);
  }
  /* One descriptor kept open so that every thread shares its step. */
  iconv_t keep = open_pck("");
  pthread_t tid[6];
  thread_job job[6];
  for (int i = 0; i < 6; ++i) {
    job[i] = (thread_job){&t, &want[i % 2].out, i % 2, 0};
    pthread_create(&tid[i], NULL, thread_main, &job[i]);
  }
  for (int i = 0; i < 6; ++i) {
    pthread_join(tid[i], NULL);
    CHECK(job[i].ok, "thread %d", i);
  }
  iconv_close(keep);
  free(want[0].out.p);
  free(want[1].out.p);
  free(t.utf8.p);
  free(t.offset);
  free(t.odd);
}

/* The bridge against the module called directly, on every BMP code point
   and a few astral ones, as UTF-32LE so that no character is lost in
   glibc's own decoding. */
static void test_against_module(void) {
  buf utf32 = {0};
  for (uint32_t c = 1; c < 0x110000; c = c < 0xFFFF ? c + 1 : c + 0x3FFF) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) continue;
    buf_u32(&utf32, c);
  }
  buf_u32(&utf32, 0xFEFF); /* ends with what would be a mark at the start */
  for (int ignore = 0; ignore < 2; ++ignore) {
    icv_state *m = _icv_open_attr(ignore ? CONV_DISCARD_MASK : 0, NULL);
    m->bom_checked = 1;
    m->little_endian = 1;
    buf want = {0};
    want.p = malloc(utf32.len);
    char *ip = (char *)utf32.p, *op = (char *)want.p;
    size_t il = utf32.len, ol = utf32.len;
    size_t mres = _icv_iconv(m, &ip, &il, &op, &ol);
    want.len = utf32.len - ol;
    _icv_close(m);

    iconv_t cd = iconv_open(ignore ? TO_PCK "//IGNORE" : TO_PCK "//TRANSLIT",
                            "UTF-32LE");
    CHECK(cd != (iconv_t)-1, "open from UTF-32LE");
    if (cd == (iconv_t)-1) return;
    run_result r = run_iconv(cd, utf32.p, utf32.len, 4093);
    CHECK(mres != (size_t)-1 && r.out.len == want.len &&
              memcmp(r.out.p, want.p, want.len) == 0,
          "every code point, ignore=%d: %zu bytes, module %zu", ignore,
          r.out.len, want.len);
    free(r.out.p);
    free(want.p);
    iconv_close(cd);
  }
  free(utf32.p);
}

static int selftest(void) {
  test_singles();
  test_output_boundaries();
  test_input_pieces();
  test_reset();
  test_ignore_report_across_calls();
  test_ignore_report_before_incomplete();
  test_interleaved_descriptors();
  test_threads();
  test_against_module();
  return checks_status();
}

/* ------------------------------------------------------------------------ */

static int direct(int ignore) {
  buf in = read_stdin();
  icv_state *cd = _icv_open_attr(ignore ? CONV_DISCARD_MASK : 0, NULL);
  if (cd == (void *)-1) return 2;
  cd->bom_checked = 1;
  cd->little_endian = 1;
  size_t cap = in.len + 4;
  unsigned char *out = malloc(cap);
  char *ip = (char *)in.p, *op = (char *)out;
  size_t il = in.len, ol = cap;
  size_t r = in.len ? _icv_iconv(cd, &ip, &il, &op, &ol) : 0;
  int err = errno;
  size_t stop = in.len - il;
  fwrite(out, 1, cap - ol, stdout);
  _icv_close(cd);
  free(out);
  free(in.p);
  if (r == (size_t)-1) {
    fprintf(stderr, "module: %s at input byte %zu\n", strerror(err), stop);
    return 1;
  }
  return 0;
}

/* Generated Japanese prose: kana, kanji, full- and half-width forms,
   ASCII punctuation and line breaks, NEC and IBM characters, a few
   characters without a PCK code. */
static int generate(long count) {
  static const uint32_t ranges[][2] = {
      {0x3041, 0x3093}, {0x30A1, 0x30F6}, {0x4E00, 0x9FA0}, {0xFF01, 0xFF5D},
      {0xFF61, 0xFF9F}, {0x0020, 0x007E}, {0x2460, 0x2473}, {0x2170, 0x2179},
      {0x3000, 0x3015}, {0xE000, 0xE757}, {0x0391, 0x03C9}, {0x0410, 0x044F}};
  static const uint32_t odd[] = {0xFF5E, 0x20AC, 0x1F600, 0x00E9, 0xFEFF};
  uint32_t seed = 12345;
  buf out = {0};
  for (long i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    uint32_t r = seed >> 8;
    uint32_t c;
    if (i % 61 == 60) {
      c = '\n';
    } else if (r % 97 == 0) {
      c = odd[(r / 97) % 5];
    } else {
      /* Weighted towards kanji and kana, as in running text. */
      size_t k = (r % 16) < 8    ? 2
                 : (r % 16) < 11 ? 0
                 : (r % 16) < 13 ? 1
                                 : (r / 16) % 12;
      c = ranges[k][0] + (r / 256) % (ranges[k][1] - ranges[k][0] + 1);
    }
    buf_utf8(&out, c);
  }
  fwrite(out.p, 1, out.len, stdout);
  free(out.p);
  return 0;
}

int main(int argc, char **argv) {
  if (argc >= 2 && strcmp(argv[1], "selftest") == 0) return selftest();
  if (argc >= 2 && strcmp(argv[1], "direct") == 0)
    return direct(argc >= 3 && strcmp(argv[2], "-c") == 0);
  if (argc >= 3 && strcmp(argv[1], "gen") == 0)
    return generate(strtol(argv[2], NULL, 10));
  fprintf(stderr, "usage: %s selftest | direct [-c] | gen N\n", argv[0]);
  return 2;
}
