/*
 * glibc conversion step from glibc's internal UCS-4 form ("INTERNAL") to
 * WCHAR_T-PCK, the 32-bit wide characters of the PCK locale.  The work is
 * done by the UTF-32_TO_wchar_t-PCK module; this file only adapts glibc's
 * step protocol to the module's entry points.
 *
 * glibc shares one step record among every iconv descriptor that uses the
 * conversion, and it tells a module nothing when a descriptor is closed.
 * So the module descriptor opened in gconv_init is a read-only template;
 * each call of gconv works on a private copy of it.  The conversion keeps
 * no state between calls: the byte order of the input is fixed and the
 * output has no shift state.  The one thing that outlives a call is a
 * pending report of dropped illegal input (see STATE_DROPPED_ILLEGAL),
 * kept in the descriptor's own state word.
 */
#include <errno.h>
#include <gconv.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "vok_iconv.h"

#define BRIDGE_EXPORT __attribute__((visibility("default")))

/* One UTF-32 input unit and one pckwchar output unit. */
enum { UNIT = 4 };

/* Behaviour word under glibc's ignore-errors flag (//IGNORE, iconv -c):
   illegal units and characters without a PCK code are dropped. */
#define IGNORE_BEHAVIOR (CONV_ILLEGAL_DISCARD | CONV_NON_IDENTICAL_DISCARD)

/* Bit in the descriptor's state word: an illegal unit was dropped under the
   ignore-errors flag and has not been reported yet.  glibc's convention is
   that an ignored error still ends the call that finishes the input with
   an illegal-input status; keeping the bit across calls makes that hold
   also when the drop happened in an earlier call that stopped on a full
   output buffer. */
#define STATE_DROPPED_ILLEGAL 1

BRIDGE_EXPORT int gconv_init(struct __gconv_step *step);
BRIDGE_EXPORT void gconv_end(struct __gconv_step *step);
BRIDGE_EXPORT int gconv(struct __gconv_step *step,
                        struct __gconv_step_data *data,
                        const unsigned char **inptrp,
                        const unsigned char *inend, unsigned char **outbufstart,
                        size_t *irreversible, int do_flush,
                        int consume_incomplete);

int gconv_init(struct __gconv_step *step) {
  /* The gconv-modules file names this object for one direction only. */
  if (strcmp(step->__from_name, "INTERNAL") != 0) return __GCONV_NOCONV;

  void *opened = _icv_open_attr(0, NULL);
  if (opened == (void *)-1) return __GCONV_NOMEM;
  icv_state *tmpl = (icv_state *)opened;
  /* INTERNAL is UCS-4 in the machine's byte order and never starts with a
     byte-order mark, so the order is settled from the first unit: a
     leading U+FEFF is a character. */
  tmpl->bom_checked = 1;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  tmpl->little_endian = 1;
#else
  tmpl->little_endian = 0;
#endif

  step->__data = tmpl;
  step->__min_needed_from = UNIT;
  step->__max_needed_from = UNIT;
  step->__min_needed_to = UNIT;
  step->__max_needed_to = UNIT;
  step->__stateful = 0;
  return __GCONV_OK;
}

void gconv_end(struct __gconv_step *step) {
  _icv_close(step->__data);
  step->__data = NULL;
}

/* Converts whole units from *inptrp to inend into *outp..outend and moves
   both pointers over what was done.  Returns the glibc status.  Adds the
   irreversible conversions of the units consumed to *irrev and sets
   *dropped_illegal when an illegal unit was dropped by policy.

   Under both behaviour words used here a unit yields at most one pckwchar,
   so the module is never given more units than the output can take and
   every call of it succeeds unless the input is bad.  That matters twice:
   the module never stops for lack of room on a unit it has already
   counted as irreversible, so the count matches the units consumed
   however the output is split into buffers; and a dropped illegal unit,
   which the module signals only through errno on success, is never lost
   to a later failure of the same call. */
static int convert(icv_state *cd, const unsigned char **inptrp,
                   const unsigned char *inend, unsigned char **outp,
                   unsigned char *outend, size_t *irrev, int *dropped_illegal) {
  uint64_t count_before = cd->irreversible_count;
  int status = __GCONV_EMPTY_INPUT;

  while (*inptrp < inend) {
    size_t inleft = (size_t)(inend - *inptrp);
    size_t room = *outp < outend ? (size_t)(outend - *outp) : 0;
    size_t feed;
    if (inleft < UNIT) {
      feed = inleft; /* a cut unit: the module reports it as incomplete */
    } else if (room < UNIT) {
      status = __GCONV_FULL_OUTPUT;
      break;
    } else {
      size_t fits = room / UNIT * UNIT;
      feed = inleft < fits ? inleft : fits;
    }

    char *in = (char *)*inptrp;
    size_t in_count = feed;
    char *out = (char *)*outp;
    size_t out_count = room;
    errno = 0;
    size_t result = _icv_iconv(cd, &in, &in_count, &out, &out_count);
    int err = errno;
    const unsigned char *in_before = *inptrp;
    *inptrp = (const unsigned char *)in;
    *outp = (unsigned char *)out;

    if (result != (size_t)-1) {
      /* Success with EILSEQ set means the policy dropped an illegal unit. */
      if (err == EILSEQ) *dropped_illegal = 1;
      if (*inptrp == in_before) {
        /* Success without progress cannot happen outside string mode;
           stop rather than loop. */
        status = __GCONV_ILLEGAL_INPUT;
        break;
      }
      continue;
    }
    switch (err) {
      case E2BIG:
        status = __GCONV_FULL_OUTPUT;
        break;
      case EINVAL:
        status = __GCONV_INCOMPLETE_INPUT;
        break;
      default: /* EILSEQ */
        status = __GCONV_ILLEGAL_INPUT;
        break;
    }
    break;
  }

  *irrev += (size_t)(cd->irreversible_count - count_before);
  return status;
}

/* Calls the step after this one.  glibc stores the function pointers of
   steps loaded from shared objects in a protected form that only glibc
   can decode; when that is so for the next step it cannot be called from
   here.  Nothing in the gconv-modules file makes this step anything but
   the last, so that case is refused with a status iconv(3) reports as an
   error instead of jumping through a pointer that is not one. */
static int call_next(struct __gconv_step *step, struct __gconv_step_data *data,
                     const unsigned char **inptrp, const unsigned char *inend,
                     size_t *irreversible, int do_flush,
                     int consume_incomplete) {
  struct __gconv_step *next = step + 1;
  if (next->__shlib_handle != NULL && step->__fct != gconv)
    return __GCONV_ILLEGAL_DESCRIPTOR;
  return next->__fct(next, data + 1, inptrp, inend, NULL, irreversible,
                     do_flush, consume_incomplete);
}

int gconv(struct __gconv_step *step, struct __gconv_step_data *data,
          const unsigned char **inptrp, const unsigned char *inend,
          unsigned char **outbufstart, size_t *irreversible, int do_flush,
          int consume_incomplete) {
  int is_last = (data->__flags & __GCONV_IS_LAST) != 0;

  if (do_flush) {
    /* A reset (do_flush 1 asks to emit the sequence back to the initial
       state, 2 only to forget the state).  The output has no shift state,
       so nothing is written; every call starts from a fresh copy of the
       template, so the only state to drop is a pending report. */
    memset(data->__statep, 0, sizeof *data->__statep);
    if (is_last) return __GCONV_OK;
    return call_next(step, data, NULL, NULL, irreversible, do_flush,
                     consume_incomplete);
  }

  /* A private descriptor for this call: the step and its template are
     shared by every iconv descriptor of this conversion. */
  icv_state cd = *(const icv_state *)step->__data;
  int behavior = (data->__flags & __GCONV_IGNORE_ERRORS) ? IGNORE_BEHAVIOR : 0;
  _icv_iconvctl(&cd, ICV_CTL_SET_BEHAVIOR, &behavior);

  int saved_errno = errno;
  size_t irrev = 0;
  int dropped = 0;
  unsigned char *outbuf = outbufstart ? *outbufstart : data->__outbuf;
  int status;

  for (;;) {
    const unsigned char *instart = *inptrp;
    unsigned char *outstart = outbuf;
    size_t step_irrev = 0;
    int step_dropped = 0;

    status = convert(&cd, inptrp, inend, &outbuf, data->__outbufend,
                     &step_irrev, &step_dropped);

    if (outbufstart != NULL) {
      /* Called to convert into a buffer of the caller's: no further steps
         and no bookkeeping on the step data. */
      *outbufstart = outbuf;
      irrev += step_irrev;
      dropped |= step_dropped;
      break;
    }
    ++data->__invocation_counter;

    if (is_last) {
      data->__outbuf = outbuf;
      irrev += step_irrev;
      dropped |= step_dropped;
      break;
    }

    if (outbuf > outstart) {
      const unsigned char *outerr = outstart;
      int result = call_next(step, data, &outerr, outbuf, irreversible, 0,
                             consume_incomplete);
      if (result != __GCONV_EMPTY_INPUT) {
        if (outerr != outbuf) {
          /* The next step took only part of the output: convert again
             from the same input up to what it took, so that the input
             stops at the unit it did not take. */
          *inptrp = instart;
          outbuf = outstart;
          step_irrev = 0;
          step_dropped = 0;
          convert(&cd, inptrp, inend, &outbuf, (unsigned char *)outerr,
                  &step_irrev, &step_dropped);
        }
        status = result;
      } else if (status == __GCONV_FULL_OUTPUT) {
        status = __GCONV_OK; /* the buffer is free again: go on */
      }
    }
    irrev += step_irrev;
    dropped |= step_dropped;
    if (status != __GCONV_OK) break;
    outbuf = data->__outbuf;
  }

  if (irreversible != NULL) *irreversible += irrev;
  if (dropped) data->__statep->__count |= STATE_DROPPED_ILLEGAL;
  if (status == __GCONV_EMPTY_INPUT &&
      (data->__statep->__count & STATE_DROPPED_ILLEGAL)) {
    data->__statep->__count &= ~STATE_DROPPED_ILLEGAL;
    status = __GCONV_ILLEGAL_INPUT;
  }
  errno = saved_errno;
  return status;
}
