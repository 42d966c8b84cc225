/*
 * What both bridge probes use: a check that counts failures and goes on, a
 * growing byte buffer, and an iconv(3) call sequence as a program makes it.
 * Each probe is one program that includes this once.
 */
#ifndef VOK_BRIDGE_PROBE_UTIL_H
#define VOK_BRIDGE_PROBE_UTIL_H

#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures;

#define CHECK(cond, ...)                                         \
  do {                                                           \
    if (!(cond)) {                                               \
      ++failures;                                                \
      fprintf(stderr, "%s:%d: %s: ", __FILE__, __LINE__, #cond); \
      fprintf(stderr, __VA_ARGS__);                              \
      fputc('\n', stderr);                                       \
    }                                                            \
  } while (0)

/* Growing byte buffer. */
typedef struct {
  unsigned char *p;
  size_t len, cap;
} buf;

static inline void buf_put(buf *b, const void *data, size_t n) {
  if (n == 0) return;
  if (b->len + n > b->cap) {
    size_t cap = b->cap ? b->cap : 256;
    while (cap < b->len + n) cap *= 2;
    b->p = realloc(b->p, cap);
    if (b->p == NULL) abort();
    b->cap = cap;
  }
  memcpy(b->p + b->len, data, n);
  b->len += n;
}

static inline void buf_u32(buf *b, uint32_t v) {
  unsigned char le[4] = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24};
  buf_put(b, le, 4);
}

/* All of standard input. */
static inline buf read_stdin(void) {
  buf in = {0};
  unsigned char tmp[1 << 16];
  size_t n;
  while ((n = fread(tmp, 1, sizeof tmp, stdin)) > 0) buf_put(&in, tmp, n);
  return in;
}

/* The exit status of a self test: 1 (the count said on stderr) when a
   check failed, else 0. */
static inline int checks_status(void) {
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}

/* One iconv(3) call sequence. */
typedef struct {
  buf out;
  size_t last_result; /* result of the last call */
  int last_errno;     /* errno after the last call, if it failed */
  size_t consumed;    /* input bytes consumed */
  size_t final_start; /* input offset where the last call started */
} run_result;

/* Converts in[0..n) with an output buffer of `room` bytes per call; calls
   again while the result is E2BIG, or EILSEQ (a report of dropped input
   under //IGNORE, as iconv -c goes on), and progress is made. */
static inline run_result run_iconv(iconv_t cd, const unsigned char *in,
                                   size_t n, size_t room) {
  run_result r = {{0}, 0, 0, 0, 0};
  char *ip = (char *)in;
  size_t il = n;
  unsigned char *chunk = malloc(room ? room : 1);
  for (;;) {
    char *op = (char *)chunk;
    size_t ol = room;
    r.final_start = n - il;
    errno = 0;
    r.last_result = iconv(cd, &ip, &il, &op, &ol);
    r.last_errno = r.last_result == (size_t)-1 ? errno : 0;
    buf_put(&r.out, chunk, room - ol);
    if (r.last_result != (size_t)-1) break;
    if (r.last_errno != E2BIG && r.last_errno != EILSEQ) break;
    if (r.last_errno == EILSEQ && il == 0) break;         /* the final report */
    if (room - ol == 0 && n - il == r.final_start) break; /* no progress */
  }
  r.consumed = n - il;
  free(chunk);
  return r;
}

#endif /* VOK_BRIDGE_PROBE_UTIL_H */
