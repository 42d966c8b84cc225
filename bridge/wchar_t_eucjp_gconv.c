/*
 * glibc conversion step from glibc's internal UCS-4 form ("INTERNAL") to
 * WCHAR_T-EUCJP, the 32-bit wide characters of the EUC locale.  The work is
 * done by the UTF-32_TO_wchar_t-eucJP module; gconv_step.c adapts glibc's
 * step protocol to the module's entry points.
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

/* Every unit gives one eucwchar; the module counts a character without an
   eucwchar before it writes its '?'. */
static const vok_step_kind kind = {"INTERNAL", "WCHAR_T-EUCJP//", 4, 4, 1,
                                   gconv};

int gconv_init(struct __gconv_step *step) { return vok_step_init(step, &kind); }

void gconv_end(struct __gconv_step *step) { vok_step_end(step); }

int gconv(struct __gconv_step *step, struct __gconv_step_data *data,
          const unsigned char **inptrp, const unsigned char *inend,
          unsigned char **outbufstart, size_t *irreversible, int do_flush,
          int consume_incomplete) {
  return vok_step_gconv(&kind, step, data, inptrp, inend, outbufstart,
                        irreversible, do_flush, consume_incomplete);
}
