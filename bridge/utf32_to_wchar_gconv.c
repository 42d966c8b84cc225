/*
 * glibc conversion step from glibc's internal UCS-4 form ("INTERNAL") to the
 * 32-bit wide characters of one locale (VOK_STEP_TO: WCHAR_T-PCK// or
 * WCHAR_T-EUCJP//).  The work is done by the UTF-32 module of that locale
 * that the object links; gconv_step.c adapts glibc's step protocol to the
 * module's entry points.
 */
#include <gconv.h>

#include "gconv_step.h"

int gconv(struct __gconv_step *step, struct __gconv_step_data *data,
          const unsigned char **inptrp, const unsigned char *inend,
          unsigned char **outbufstart, size_t *irreversible, int do_flush,
          int consume_incomplete);

/* Every unit gives one wide character; the module counts a character
   without a code in the locale before it writes its '?'. */
static const vok_step_kind kind = {VOK_STEP_FROM, VOK_STEP_TO, 4, 4, 1,
                                   gconv,         4,           4};

VOK_STEP_ENTRY_POINTS(kind)
