/*
 * glibc's conversion-step protocol over one module of the family, shared by
 * the bridges of both directions.  Each bridge object links its own module
 * and compiles gconv_step.c with it, so the module entry points called there
 * are that module's.  The object's direction source (utf32_to_wchar_gconv.c
 * or wchar_to_utf8_gconv.c) defines vok_this_step; gconv_step.c exports the
 * three entry points glibc looks up over it.
 */
#ifndef VOK_GCONV_STEP_H
#define VOK_GCONV_STEP_H

#include <gconv.h>
#include <stddef.h>

/* What differs between the directions. */
typedef struct vok_step_kind {
  const char *from; /* glibc's step names this object serves */
  const char *to;
  int min_to, max_to; /* output bytes one input unit gives */
  /* 1 when the module raises the irreversible count of a unit before it
     knows the unit's output fits: the step then hands the module only as
     many units as the output can surely take, so that no unit is counted
     twice. */
  int counts_before_write;
  /* The step's own gconv function, as glibc would store it unprotected. */
  __gconv_fct self;
} vok_step_kind;

/* This object's step, defined by its direction source.  The step names
   come from the build (VOK_STEP_FROM, VOK_STEP_TO), which writes the same
   names into the object's gconv-modules line. */
extern const vok_step_kind vok_this_step;

#define VOK_BRIDGE_EXPORT __attribute__((visibility("default")))

/* The entry points glibc looks up in the object. */
VOK_BRIDGE_EXPORT int gconv_init(struct __gconv_step *step);
VOK_BRIDGE_EXPORT void gconv_end(struct __gconv_step *step);
VOK_BRIDGE_EXPORT int gconv(struct __gconv_step *step,
                            struct __gconv_step_data *data,
                            const unsigned char **inptrp,
                            const unsigned char *inend,
                            unsigned char **outbufstart, size_t *irreversible,
                            int do_flush, int consume_incomplete);

#endif /* VOK_GCONV_STEP_H */
