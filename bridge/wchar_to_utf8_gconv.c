/*
 * glibc conversion step from the 32-bit wide characters of one locale
 * (VOK_STEP_FROM: WCHAR_T-PCK// or WCHAR_T-EUCJP//) to UTF-8
 * ("ISO-10646/UTF8/"), from which glibc's own steps reach every other
 * encoding it knows.  The work is done by the wide-character to UTF-8 module
 * of that locale that the object links; gconv_step.c adapts glibc's step
 * protocol to the module's entry points.
 */
#include <gconv.h>

#include "gconv_step.h"

int gconv(struct __gconv_step *step, struct __gconv_step_data *data,
          const unsigned char **inptrp, const unsigned char *inend,
          unsigned char **outbufstart, size_t *irreversible, int do_flush,
          int consume_incomplete);

/* A unit gives one to three bytes (every code decodes within the BMP, and
   U+FFFD takes three); the module counts a U+FFFD only once it is
   written. */
static const vok_step_kind kind = {VOK_STEP_FROM, VOK_STEP_TO, 1, 3, 0,
                                   gconv,         4,           4};

VOK_STEP_ENTRY_POINTS(kind)
