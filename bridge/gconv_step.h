/*
 * glibc's conversion-step protocol over one module of the family, shared by
 * the bridges of both directions.  Each bridge object links its own module
 * and compiles this file with it, so the module entry points called here are
 * that module's.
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
  /* Input bytes of one character: 4 and 4 for the four-byte units (UTF-32,
     the wide characters), 1 and the longest character for a locale's
     bytes, which the module takes whole and keeps a cut one back. */
  int min_from, max_from;
} vok_step_kind;

int vok_step_init(struct __gconv_step *step, const vok_step_kind *kind);
void vok_step_end(struct __gconv_step *step);
int vok_step_gconv(const vok_step_kind *kind, struct __gconv_step *step,
                   struct __gconv_step_data *data, const unsigned char **inptrp,
                   const unsigned char *inend, unsigned char **outbufstart,
                   size_t *irreversible, int do_flush, int consume_incomplete);

/* The three entry points glibc looks up in a step object, exported and
   forwarded to the functions above for `kind`, which names the object's
   gconv as its `self`. */
#define VOK_STEP_ENTRY_POINTS(kind)                                      \
  __attribute__((visibility("default"))) int gconv(                      \
      struct __gconv_step *step, struct __gconv_step_data *data,         \
      const unsigned char **inptrp, const unsigned char *inend,          \
      unsigned char **outbufstart, size_t *irreversible, int do_flush,   \
      int consume_incomplete) {                                          \
    return vok_step_gconv(&kind, step, data, inptrp, inend, outbufstart, \
                          irreversible, do_flush, consume_incomplete);   \
  }                                                                      \
  __attribute__((visibility("default"))) int gconv_init(                 \
      struct __gconv_step *step) {                                       \
    return vok_step_init(step, &kind);                                   \
  }                                                                      \
  __attribute__((visibility("default"))) void gconv_end(                 \
      struct __gconv_step *step) {                                       \
    vok_step_end(step);                                                  \
  }

#endif /* VOK_GCONV_STEP_H */
