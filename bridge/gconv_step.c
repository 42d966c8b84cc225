/*
 * glibc's conversion-step protocol over one module of the family.
 *
 * glibc shares one step record among every iconv descriptor that uses the
 * conversion, and it tells a module nothing when a descriptor is closed.
 * So the module descriptor opened in gconv_init is a read-only template;
 * each call of gconv works on a private copy of it.  The conversions keep
 * no state between calls: the input units are fixed at four bytes in a
 * fixed byte order and the output has no shift state.  The one thing that
 * outlives a call is a pending report of dropped input (see
 * STATE_DROPPED), kept in the descriptor's own state word.
 *
 * glibc's conventions for what the target cannot hold:
 *   no flag      a character without a code in the target stops the
 *                conversion with an illegal-input status at that character;
 *   //TRANSLIT   it becomes the module's replacement character and counts
 *                as irreversible;
 *   //IGNORE     it is dropped, as is illegal input, and the call that ends
 *                the input reports the drop with an illegal-input status.
 * Illegal input stops the conversion unless //IGNORE is given.
 */
#include "gconv_step.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "vok_iconv.h"

/* One input unit: a UTF-32 code unit, a pckwchar or an eucwchar. */
enum { UNIT = 4 };

/* Bit in the descriptor's state word: input was dropped under //IGNORE and
   has not been reported yet.  Keeping it across calls lets the report reach
   the caller also when the drop happened in a call that stopped on a full
   output buffer or on an incomplete last unit. */
#define STATE_DROPPED 1

/* How one gconv call treats what cannot be converted. */
typedef struct {
  int behavior;           /* the module's behaviour word */
  int strict;             /* an irreversible conversion is an error */
  int drop_non_identical; /* the module drops and counts such characters */
} policy;

static policy policy_of(int flags) {
  int translit = (flags & __GCONV_TRANSLIT) != 0;
  int ignore = (flags & __GCONV_IGNORE_ERRORS) != 0;
  policy p = {0, !translit && !ignore, 0};
  if (ignore) {
    /* With //TRANSLIT as well, a character without a code is replaced and
       only illegal input is dropped. */
    p.behavior =
        CONV_ILLEGAL_DISCARD | (translit ? 0 : CONV_NON_IDENTICAL_DISCARD);
    p.drop_non_identical = !translit;
  }
  return p;
}

int vok_step_init(struct __gconv_step *step, const vok_step_kind *kind) {
  /* The gconv-modules file names this object for one direction only. */
  if (strcmp(step->__from_name, kind->from) != 0 ||
      strcmp(step->__to_name, kind->to) != 0)
    return __GCONV_NOCONV;

  void *opened = _icv_open_attr(0, NULL);
  if (opened == (void *)-1) return __GCONV_NOMEM;
  icv_state *tmpl = (icv_state *)opened;
  /* The input never starts with a byte-order mark: INTERNAL is UCS-4 in
     the machine's byte order, and the wide characters of the PCK and EUC
     locales are always least significant byte first.  So a leading U+FEFF is a
     character. */
  tmpl->bom_checked = 1;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  tmpl->little_endian = 1;
#else
  tmpl->little_endian = 0;
#endif

  step->__data = tmpl;
  step->__min_needed_from = kind->min_from;
  step->__max_needed_from = kind->max_from;
  step->__min_needed_to = kind->min_to;
  step->__max_needed_to = kind->max_to;
  step->__stateful = 0;
  return __GCONV_OK;
}

void vok_step_end(struct __gconv_step *step) {
  _icv_close(step->__data);
  step->__data = NULL;
}

/* One module call over feed bytes; moves the pointers over what it did.
   Returns the module's result and leaves its errno in *err. */
static size_t module_call(icv_state *cd, const unsigned char **inptrp,
                          size_t feed, unsigned char **outp, size_t room,
                          int *err) {
  char *in = (char *)*inptrp;
  size_t in_count = feed;
  char *out = (char *)*outp;
  size_t out_count = room;
  errno = 0;
  size_t result = _icv_iconv(cd, &in, &in_count, &out, &out_count);
  *err = errno;
  *inptrp = (const unsigned char *)in;
  *outp = (unsigned char *)out;
  return result;
}

/* A step to INTERNAL on a module that writes UTF-8: the module's output is
   decoded into UCS-4 in the machine's byte order (glibc's INTERNAL). The module
   writes whole characters only, each unit at most one, so the output needs four
   bytes per unit fed: the feed is cut to what the scratch buffer and the output
   can both take. */
static size_t to_internal_call(icv_state *cd, const unsigned char **inptrp,
                               size_t feed, unsigned char **outp, size_t room,
                               int *err) {
  unsigned char utf8[3 * 1024];
  size_t units = room / 4 < sizeof utf8 / 3 ? room / 4 : sizeof utf8 / 3;
  if (feed >= UNIT && feed / UNIT > units) feed = units * UNIT;
  unsigned char *u = utf8;
  size_t result = module_call(cd, inptrp, feed, &u, units * 3, err);
  for (const unsigned char *p = utf8; p < u;) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3Fu >> more;
    for (; more > 0 && p < u; --more) c = (c << 6) | (*p++ & 0x3Fu);
    memcpy(*outp, &c, sizeof c);
    *outp += sizeof c;
  }
  return result;
}

static size_t step_call(const vok_step_kind *kind, icv_state *cd,
                        const unsigned char **inptrp, size_t feed,
                        unsigned char **outp, size_t room, int *err) {
  if (strcmp(kind->to, "INTERNAL") == 0)
    return to_internal_call(cd, inptrp, feed, outp, room, err);
  return module_call(cd, inptrp, feed, outp, room, err);
}

/* One character from *inptrp: one unit, or for a locale's bytes the
   fewest bytes the module takes (a character it sees cut waits for one
   more byte). */
static size_t one_unit(const vok_step_kind *kind, icv_state *cd,
                       const unsigned char **inptrp, const unsigned char *inend,
                       unsigned char **outp, size_t room, int *err) {
  if (kind->max_from == UNIT)
    return step_call(kind, cd, inptrp, UNIT, outp, room, err);
  const size_t left = (size_t)(inend - *inptrp);
  size_t result = (size_t)-1;
  for (size_t n = 1; n <= left && n <= (size_t)kind->max_from; ++n) {
    const unsigned char *before = *inptrp;
    result = step_call(kind, cd, inptrp, n, outp, room, err);
    if (*inptrp != before || result != (size_t)-1 || *err != EINVAL) break;
  }
  return result;
}

/* Converts whole units from *inptrp to inend into *outp..outend and moves
   both pointers over what was done.  Returns the glibc status.  Adds the
   irreversible conversions of the units consumed to *irrev and sets
   *dropped when input was dropped by policy.

   When the module counts before it writes, it is never given more units
   than the output can take: then it never stops for lack of room on a
   unit it has already counted, so the count matches the units consumed
   however the output is split into buffers, and a dropped unit, which the
   module signals only through errno or the count on success, is never lost
   to a later failure of the same call.  `exact`: outend is where an
   earlier run over the same input stopped, so every unit before it fits;
   units are then fed one at a time up to it, also when their output may
   be shorter than the longest, and a count for the unit past it is
   taken back. */
static int convert(const vok_step_kind *kind, const policy *pol, icv_state *cd,
                   const unsigned char **inptrp, const unsigned char *inend,
                   unsigned char **outp, unsigned char *outend, size_t *irrev,
                   int *dropped, int exact) {
  uint64_t count_before = cd->irreversible_count;
  int status = __GCONV_EMPTY_INPUT;
  const size_t max_to = (size_t)kind->max_to;

  while (*inptrp < inend) {
    size_t inleft = (size_t)(inend - *inptrp);
    size_t room = *outp < outend ? (size_t)(outend - *outp) : 0;
    size_t feed;
    if (kind->max_from != UNIT) {
      /* A locale's bytes: each character gives one unit or, dropped,
         nothing; the module writes only what fits and keeps a character
         cut by the end back as incomplete. */
      if (room < (size_t)kind->min_to) {
        status = __GCONV_FULL_OUTPUT;
        break;
      }
      feed = inleft;
    } else if (inleft < UNIT) {
      feed = inleft; /* a cut unit: the module reports it as incomplete */
    } else if (room < max_to) {
      /* A module that writes only what fits may still take one unit, and
         so may one that counts first when `exact` says the unit fits. */
      if ((kind->counts_before_write && !exact) ||
          room < (size_t)kind->min_to) {
        status = __GCONV_FULL_OUTPUT;
        break;
      }
      feed = UNIT;
    } else {
      /* Whole units only: a cut last unit goes alone in a call of its own,
         so that a failure on it cannot hide a drop before it. */
      size_t whole = inleft / UNIT * UNIT;
      size_t fits = room / max_to * UNIT;
      feed = whole < fits ? whole : fits;
    }

    const unsigned char *in_before = *inptrp;
    unsigned char *out_before = *outp;
    uint64_t units_count = cd->irreversible_count;
    int err;
    size_t result = step_call(kind, cd, inptrp, feed, outp, room, &err);
    if (exact && result == (size_t)-1 && err == E2BIG && *inptrp == in_before)
      cd->irreversible_count = units_count; /* the unit past the end */

    if (pol->strict && cd->irreversible_count != units_count) {
      /* A character without a code in the target, also when the call then
         failed on a later unit: convert again unit by unit, from the same
         start, up to that character. */
      *inptrp = in_before;
      *outp = out_before;
      cd->irreversible_count = units_count;
      status = __GCONV_ILLEGAL_INPUT;
      for (;;) {
        const unsigned char *unit_in = *inptrp;
        unsigned char *unit_out = *outp;
        size_t unit_result =
            one_unit(kind, cd, inptrp, inend, outp, room, &err);
        room -= (size_t)(*outp - unit_out);
        if (cd->irreversible_count != units_count) {
          *inptrp = unit_in;
          *outp = unit_out;
          cd->irreversible_count = units_count;
          break;
        }
        if (unit_result == (size_t)-1) {
          /* Not reached: the same units failed without a count before. */
          status = err == E2BIG ? __GCONV_FULL_OUTPUT : __GCONV_ILLEGAL_INPUT;
          break;
        }
      }
      break;
    }
    if (result == (size_t)-1 && (err == E2BIG || err == EINVAL) &&
        kind->max_from != UNIT && (pol->behavior & CONV_ILLEGAL_DISCARD) &&
        *inptrp != in_before) {
      /* A call that stops on a full output or a cut character after
         progress does not tell whether it dropped bytes on the way; the
         same bytes again, up to where it stopped, do (the module is
         deterministic and writes the same). */
      size_t done = (size_t)(*inptrp - in_before);
      *inptrp = in_before;
      *outp = out_before;
      result = step_call(kind, cd, inptrp, done, outp, room, &err);
    }
    if (result != (size_t)-1) {
      /* Success with EILSEQ set means the policy dropped an illegal unit;
         a count under the dropping policy, a dropped character. */
      if (err == EILSEQ ||
          (pol->drop_non_identical && cd->irreversible_count != units_count))
        *dropped = 1;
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
   can decode (the built-in steps it keeps plain).  When that is so for the
   next step, its own gconv is looked up in its object, which glibc has
   loaded already (the step names its file): so a step of this bridge may
   follow another (the bytes of a locale, its wide characters, UTF-8).
   When the lookup fails the case is refused with a status iconv(3)
   reports as an error, instead of jumping through a pointer that is not
   one. */
static int call_next(const vok_step_kind *kind, struct __gconv_step *step,
                     struct __gconv_step_data *data,
                     const unsigned char **inptrp, const unsigned char *inend,
                     size_t *irreversible, int do_flush,
                     int consume_incomplete) {
  struct __gconv_step *next = step + 1;
  __gconv_fct fct = next->__fct;
  void *object = NULL;
  if (next->__shlib_handle != NULL && step->__fct != kind->self) {
    if (next->__modname != NULL)
      object = dlopen(next->__modname, RTLD_LAZY | RTLD_NOLOAD);
    fct = NULL;
    if (object != NULL) *(void **)&fct = dlsym(object, "gconv");
    if (fct == NULL) {
      if (object != NULL) dlclose(object);
      return __GCONV_ILLEGAL_DESCRIPTOR;
    }
  }
  int status = fct(next, data + 1, inptrp, inend, NULL, irreversible, do_flush,
                   consume_incomplete);
  /* glibc's own reference keeps the object loaded. */
  if (object != NULL) dlclose(object);
  return status;
}

int vok_step_gconv(const vok_step_kind *kind, struct __gconv_step *step,
                   struct __gconv_step_data *data, const unsigned char **inptrp,
                   const unsigned char *inend, unsigned char **outbufstart,
                   size_t *irreversible, int do_flush, int consume_incomplete) {
  int is_last = (data->__flags & __GCONV_IS_LAST) != 0;

  if (do_flush) {
    /* A reset (do_flush 1 asks to emit the sequence back to the initial
       state, 2 only to forget the state).  The output has no shift state,
       so nothing is written; every call starts from a fresh copy of the
       template, so the only state to drop is a pending report. */
    memset(data->__statep, 0, sizeof *data->__statep);
    if (is_last) return __GCONV_OK;
    return call_next(kind, step, data, NULL, NULL, irreversible, do_flush,
                     consume_incomplete);
  }

  /* A private descriptor for this call: the step and its template are
     shared by every iconv descriptor of this conversion. */
  icv_state cd = *(const icv_state *)step->__data;
  const policy pol = policy_of(data->__flags);
  int behavior = pol.behavior;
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

    status = convert(kind, &pol, &cd, inptrp, inend, &outbuf, data->__outbufend,
                     &step_irrev, &step_dropped, 0);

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
      int result = call_next(kind, step, data, &outerr, outbuf, irreversible, 0,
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
          convert(kind, &pol, &cd, inptrp, inend, &outbuf,
                  (unsigned char *)outerr, &step_irrev, &step_dropped, 1);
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
  if (dropped) data->__statep->__count |= STATE_DROPPED;
  /* The drop is reported once the complete units are used up: also before
     an incomplete last unit, whose own report follows on the next call. */
  if ((status == __GCONV_EMPTY_INPUT || status == __GCONV_INCOMPLETE_INPUT) &&
      (data->__statep->__count & STATE_DROPPED)) {
    data->__statep->__count &= ~STATE_DROPPED;
    status = __GCONV_ILLEGAL_INPUT;
  }
  errno = saved_errno;
  return status;
}
