/*
 * glibc conversion step from a Japanese locale's bytes (VOK_STEP_FROM:
 * PCK// or EUCJP-LOCALE//) to its 32-bit wide characters (VOK_STEP_TO:
 * WCHAR_T-PCK// or WCHAR_T-EUCJP//), with no Unicode in between, so that
 * every code of the locale comes through.  The work is done by the byte
 * module of that locale that the object links; gconv_step.c adapts glibc's
 * step protocol to the module's entry points.
 */
#include <gconv.h>

#include "gconv_step.h"

int gconv(struct __gconv_step *step, struct __gconv_step_data *data,
          const unsigned char **inptrp, const unsigned char *inend,
          unsigned char **outbufstart, size_t *irreversible, int do_flush,
          int consume_incomplete);

/* A character of one to VOK_STEP_LONGEST bytes gives one wide character;
   nothing is counted. */
static const vok_step_kind kind = {
    VOK_STEP_FROM, VOK_STEP_TO, 4, 4, 0, gconv, 1, VOK_STEP_LONGEST};

VOK_STEP_ENTRY_POINTS(kind)
