/*
 * glibc conversion step from WCHAR_T-EUCJP, the 32-bit wide characters of the
 * EUC locale, to UTF-8 ("ISO-10646/UTF8/"), from which glibc's own steps
 * reach every other encoding it knows.  The work is done by the
 * wchar_t-eucJP_TO_UTF-8 module; gconv_step.c adapts glibc's step protocol to
 * the module's entry points.
 */
#include <gconv.h>

#include "gconv_step.h"

#define BRIDGE_EXPORT __attribute__((visibility("default")))

BRIDGE_EXPORT int gconv_init(struct __gconv_step *step);
BRIDGE_EXPORT void gconv_end(struct __gconv_step *step);
BRIDGE_EXPORT int gconv(struct __gconv_step *step,
                        struct __gconv_step_data *data,
                        const unsigned char **inptrp,
                        const unsigned char *inend, unsigned char **outbufstart,
                        size_t *irreversible, int do_flush,
                        int consume_incomplete);

/* A unit gives one to three bytes (every code decodes within the BMP, and
   U+FFFD takes three); the module counts a U+FFFD only once it is
   written. */
static const vok_step_kind kind = {
    "WCHAR_T-EUCJP//", "ISO-10646/UTF8/", 1, 3, 0, gconv};

int gconv_init(struct __gconv_step *step) { return vok_step_init(step, &kind); }

void gconv_end(struct __gconv_step *step) { vok_step_end(step); }

int gconv(struct __gconv_step *step, struct __gconv_step_data *data,
          const unsigned char **inptrp, const unsigned char *inend,
          unsigned char **outbufstart, size_t *irreversible, int do_flush,
          int consume_incomplete) {
  return vok_step_gconv(&kind, step, data, inptrp, inend, outbufstart,
                        irreversible, do_flush, consume_incomplete);
}
