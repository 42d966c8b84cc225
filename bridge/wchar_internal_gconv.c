/*
 * glibc conversion step from the 32-bit wide characters of a locale
 * (VOK_STEP_FROM, e.g. "WCHAR_T-PCK//") to glibc's INTERNAL form, on the
 * module that decodes them to UTF-8. glibc's gconv cache, which the system
 * iconv uses when GCONV_PATH is not set, only holds steps to and from
 * INTERNAL, so this is the way back that a system-wide registration names.
 */
#include <gconv.h>

#include "gconv_step.h"

int gconv(struct __gconv_step *step, struct __gconv_step_data *data,
          const unsigned char **inptrp, const unsigned char *inend,
          unsigned char **outbufstart, size_t *irreversible, int do_flush,
          int consume_incomplete);

/* A unit gives one character, four bytes (or none when dropped). */
static const vok_step_kind kind = {VOK_STEP_FROM, "INTERNAL", 4, 4, 0,
                                   gconv,         4,          4};

VOK_STEP_ENTRY_POINTS(kind)
