/*
 * Test driver for a glibc bridge step from wide characters to UTF-8, built
 * once per encoding with the module of that step and the encoding's cases
 * (reverse_cases_*.c).
 *
 *   probe selftest     iconv(3) checks through the bridge; GCONV_PATH must
 *                      name its folder
 *   probe direct [-c]  wide characters on stdin to UTF-8 on stdout by the
 *                      module alone (the reference); -c drops what -c drops
 */
#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "probe_util.h"
#include "reverse_probe.h"
#include "vok_iconv.h"

#define ENC (&probe_encoding)

static int same(const buf *a, const buf *b) {
  return a->len == b->len && (a->len == 0 || memcmp(a->p, b->p, a->len) == 0);
}

static iconv_t open_to(const char *to, const char *from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) {
    fprintf(stderr, "iconv_open(%s, %s): %s (is GCONV_PATH set?)\n", to, from,
            strerror(errno));
    exit(2);
  }
  return cd;
}

/* The module's own UTF-8 for a run of units, with the discard bits for
   -c; *stop gets the input offset where it stopped. */
static buf module_utf8(const buf *in, int ignore, size_t *stop) {
  void *cd = _icv_open_attr(ignore ? CONV_DISCARD_MASK : 0, NULL);
  buf out = {0};
  out.cap = in->len + 16;
  out.p = malloc(out.cap);
  char *ip = (char *)in->p, *op = (char *)out.p;
  size_t il = in->len, ol = out.cap;
  if (in->len) _icv_iconv(cd, &ip, &il, &op, &ol);
  out.len = out.cap - ol;
  if (stop) *stop = in->len - il;
  _icv_close(cd);
  return out;
}

/* ------------------------------------------------------------------------ */

static void test_singles(void) {
  for (size_t i = 0; i < ENC->nsingles; ++i) {
    const single_case *c = &ENC->singles[i];
    buf in = {0};
    for (size_t k = 0; k < c->nunits; ++k) buf_u32(&in, c->units[k]);
    buf_put(&in, ENC->cut, c->tail);
    iconv_t cd = open_to(c->to, c->from);
    run_result r = run_iconv(cd, in.p, in.len, 256);
    size_t consumed = c->consumed < 0 ? in.len : (size_t)c->consumed;
    buf want = {(unsigned char *)c->expect, c->expect_len, 0};
    CHECK(same(&r.out, &want), "%s: %zu bytes out", c->name, r.out.len);
    CHECK((long)r.last_result == c->result, "%s: result %ld", c->name,
          (long)r.last_result);
    if (c->result == -1)
      CHECK(r.last_errno == c->err, "%s: errno %s", c->name,
            strerror(r.last_errno));
    CHECK(r.consumed == consumed, "%s: consumed %zu, want %zu", c->name,
          r.consumed, consumed);
    free(r.out.p);
    free(in.p);
    iconv_close(cd);
  }
}

/* The first report under //IGNORE, before the incomplete unit: EILSEQ with
   every complete unit consumed. */
static void test_drop_before_incomplete(void) {
  iconv_t cd = open_to("UTF-8//IGNORE", ENC->from);
  buf in = {0};
  buf_u32(&in, 0x41);
  buf_u32(&in, ENC->no_char);
  buf_put(&in, ENC->cut, 1);
  unsigned char out[16];
  char *ip = (char *)in.p, *op = (char *)out;
  size_t il = in.len, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  CHECK(r == (size_t)-1 && errno == EILSEQ && il == 1 && ol == 15,
        "first call: result %zd, %zu left, %zu room, %s", (ssize_t)r, il, ol,
        strerror(errno));
  r = iconv(cd, &ip, &il, &op, &ol);
  CHECK(r == (size_t)-1 && errno == EINVAL && il == 1,
        "second call: result %zd", (ssize_t)r);
  iconv_close(cd);
  free(in.p);
}

/* Every legal unit and some illegal ones, as one stream: under //IGNORE the
   bridge writes what the module writes with its discard bits, to UTF-8 and,
   through glibc's own steps, to UTF-16LE; without a flag it stops at the
   first unit it cannot convert. */
static void test_every_value(void) {
  buf in = {0};
  for (size_t k = 0; k < ENC->nevery; ++k) {
    for (uint32_t w = ENC->every[k].first;; ++w) {
      buf_u32(&in, w);
      if (w == ENC->every[k].last) break;
    }
  }
  buf want = module_utf8(&in, 1, NULL);

  iconv_t cd = open_to("UTF-8//IGNORE", ENC->from);
  run_result r = run_iconv(cd, in.p, in.len, 4093);
  CHECK(same(&r.out, &want) && r.consumed == in.len,
        "every value to UTF-8: %zu bytes, module %zu", r.out.len, want.len);
  free(r.out.p);
  iconv_close(cd);

  iconv_t u16 = open_to("UTF-16LE", "UTF-8");
  run_result w16 = run_iconv(u16, want.p, want.len, 1 << 20);
  iconv_close(u16);
  cd = open_to("UTF-16LE//IGNORE", ENC->from);
  r = run_iconv(cd, in.p, in.len, 4093);
  CHECK(same(&r.out, &w16.out), "every value to UTF-16LE: %zu bytes, want %zu",
        r.out.len, w16.out.len);
  free(r.out.p);
  free(w16.out.p);
  iconv_close(cd);

  cd = open_to("UTF-8", ENC->from);
  r = run_iconv(cd, in.p, in.len, 4093);
  CHECK(r.last_errno == EILSEQ && r.consumed == ENC->strict_stop * 4 &&
            r.out.len == ENC->strict_out,
        "strict: consumed %zu, wrote %zu", r.consumed, r.out.len);
  free(r.out.p);
  iconv_close(cd);
  free(want.p);
  free(in.p);
}

/* A mixed text, split over output rooms from 1 byte up and fed in input
   pieces of 1 to 7 bytes: the same bytes as in one call. */
static buf mixed_units(void) {
  buf in = {0};
  for (int i = 0; i < 101; ++i) buf_u32(&in, ENC->mixed[(i * 7) % 10]);
  return in;
}

static void test_boundaries(void) {
  buf in = mixed_units();
  const char *targets[] = {"UTF-8//IGNORE", "UTF-16LE//IGNORE"};
  for (int t = 0; t < 2; ++t) {
    iconv_t cd = open_to(targets[t], ENC->from);
    run_result whole = run_iconv(cd, in.p, in.len, 1 << 16);
    CHECK(whole.consumed == in.len, "%s whole", targets[t]);
    for (size_t room = 4; room <= 41; ++room) {
      iconv(cd, NULL, NULL, NULL, NULL);
      run_result r = run_iconv(cd, in.p, in.len, room);
      CHECK(same(&r.out, &whole.out) && r.consumed == in.len,
            "%s room %zu: %zu bytes", targets[t], room, r.out.len);
      free(r.out.p);
    }
    for (size_t k = 1; k <= 7; ++k) {
      iconv(cd, NULL, NULL, NULL, NULL);
      buf out = {0};
      unsigned char chunk[256];
      char *ip = (char *)in.p;
      size_t pending = 0, pos = 0;
      while (pos < in.len) {
        size_t add = in.len - pos < k ? in.len - pos : k;
        pos += add;
        size_t il = pending + add;
        char *op = (char *)chunk;
        size_t ol = sizeof chunk;
        iconv(cd, &ip, &il, &op, &ol);
        buf_put(&out, chunk, sizeof chunk - ol);
        pending = il;
      }
      CHECK(same(&out, &whole.out) && pending == 0, "%s pieces of %zu",
            targets[t], k);
      free(out.p);
    }
    free(whole.out.p);
    iconv_close(cd);
  }
  free(in.p);
}

static int selftest(void) {
  test_singles();
  test_drop_before_incomplete();
  test_every_value();
  test_boundaries();
  return checks_status();
}

static int direct(int ignore) {
  buf in = read_stdin();
  size_t stop = 0;
  buf out = module_utf8(&in, ignore, &stop);
  fwrite(out.p, 1, out.len, stdout);
  free(out.p);
  free(in.p);
  if (stop != in.len) {
    fprintf(stderr, "module: stopped at input byte %zu\n", stop);
    return 1;
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc >= 2 && strcmp(argv[1], "selftest") == 0) return selftest();
  if (argc >= 2 && strcmp(argv[1], "direct") == 0)
    return direct(argc >= 3 && strcmp(argv[2], "-c") == 0);
  fprintf(stderr, "usage: %s selftest | direct [-c]\n", argv[0]);
  return 2;
}
