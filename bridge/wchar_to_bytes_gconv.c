/*
 * glibc conversion step from a Japanese locale's 32-bit wide characters
 * (VOK_STEP_FROM: WCHAR_T-PCK// or WCHAR_T-EUCJP//) to its bytes
 * (VOK_STEP_TO: PCK// or EUCJP-LOCALE//), with no Unicode in between.  The
 * work is done by the module of that locale that the object links;
 * gconv_step.c adapts glibc's step protocol to the module's entry points.
 */
#include <gconv.h>

#include "gconv_step.h"

int gconv(struct __gconv_step *step, struct __gconv_step_data *data,
          const unsigned char **inptrp, const unsigned char *inend,
          unsigned char **outbufstart, size_t *irreversible, int do_flush,
          int consume_incomplete);

/* A unit gives one to VOK_STEP_LONGEST bytes ('?' for a unit without byte
   form); the module counts such a unit before it writes. */
static const vok_step_kind kind = {
    VOK_STEP_FROM, VOK_STEP_TO, 1, VOK_STEP_LONGEST, 1, gconv, 4, 4};

VOK_STEP_ENTRY_POINTS(kind)
