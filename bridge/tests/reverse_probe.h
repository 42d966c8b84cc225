/*
 * What the iconv(3) probe of a wide-character to UTF-8 bridge step needs to
 * know about its encoding: bridge_reverse_probe.c runs the same checks on
 * every such step, each encoding gives its cases in a file of its own.
 */
#ifndef VOK_REVERSE_PROBE_H
#define VOK_REVERSE_PROBE_H

#include <stddef.h>
#include <stdint.h>

/* One conversion through iconv(3) and its expected outcome. */
typedef struct {
  const char *name;
  const char *to;
  const char *from;
  uint32_t units[6];
  size_t nunits;
  size_t tail; /* bytes of one more unit, cut short */
  const char *expect;
  size_t expect_len;
  long result; /* -1 for failure */
  int err;
  long consumed; /* -1 for all */
} single_case;

#define OUT(s) s, sizeof(s) - 1

typedef struct {
  uint32_t first, last;
} unit_range;

typedef struct {
  const char *from; /* the step's input name */
  const single_case *singles;
  size_t nsingles;
  unsigned char cut[3]; /* the first bytes of a unit, for cut tails */
  uint32_t no_char;     /* a legal unit without a character */
  /* Units that, as one stream, reach every legal unit and some illegal
     ones; without a flag the bridge converts the first strict_stop of them
     into strict_out bytes and stops. */
  const unit_range *every;
  size_t nevery;
  size_t strict_stop, strict_out;
  /* Ten units of a mixed text, with codes without a character. */
  uint32_t mixed[10];
} reverse_encoding;

extern const reverse_encoding probe_encoding;

#endif /* VOK_REVERSE_PROBE_H */
