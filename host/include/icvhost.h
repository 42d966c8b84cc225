/*
 * icvhost: a small host for loadable conversion modules.
 *
 * The calls follow iconv(3): open a conversion by its two encoding names,
 * push buffers through it, close it. Behind a handle sits one module,
 * a shared object named <FROM>_TO_<TO>.so, found on the module search path
 * and driven through its six _icv_* entry points.
 *
 * Module search path, in this order:
 *   1. the folders in the environment variable ICV_MODULE_PATH,
 *      separated by ':' (empty entries are skipped);
 *   2. the build folder of the module, compiled in;
 *   3. the install folder of the modules, compiled in.
 *
 * Encoding names are outside input and are checked before any file is
 * looked up: 1 to 64 characters from A-Z a-z 0-9 and - _ . : + , not
 * starting with '.', and not containing "..". Anything else (a '/', a
 * space, a control or non-ASCII byte) is refused with EINVAL, so a name
 * can never reach a file outside the module folders. A file name is first
 * tried exactly as given; when no folder has it, a folder entry that
 * matches it with ASCII case ignored is taken.
 *
 * Errors are reported as iconv(3) reports them: (size_t)-1 or
 * (icvh_t)-1 with errno. A readable message for the last failure of the
 * calling thread is available from icvh_last_error().
 */
#ifndef ICVHOST_H
#define ICVHOST_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct icvh_conv *icvh_t;

/* Longest encoding name accepted. */
#define ICVH_NAME_MAX 64

/*
 * Opens a conversion from `fromcode` to `tocode` through the module's
 * _icv_open. Returns (icvh_t)-1 with errno EINVAL for a refused name, an
 * unknown conversion or an unusable module, or the module's errno
 * (ENOMEM) when it cannot open a descriptor.
 */
icvh_t icvh_open(const char *tocode, const char *fromcode);

/* Same, through the module's _icv_open_attr with the behaviour word. */
icvh_t icvh_open_attr(const char *tocode, const char *fromcode, int behavior);

/*
 * Converts as iconv(3) does. On success the result is the number of
 * irreversible conversions made by this call; on failure (size_t)-1 with
 * the module's errno (E2BIG, EILSEQ, EINVAL) and the four cursors at the
 * start of the unit that failed. A null `inbuf` (or *inbuf) ends the
 * input and resets the conversion state.
 */
size_t icvh_iconv(icvh_t cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                  size_t *outbytesleft);

/*
 * The module's running total of irreversible conversions, as its last
 * successful conversion call returned it (0 before the first one).
 */
unsigned long long icvh_irreversible(icvh_t cd);

/* Passes a control request (ICV_CTL_*) to the module's _icv_iconvctl. */
int icvh_iconvctl(icvh_t cd, int request, void *arg);

/*
 * One-shot conversion of a whole array through the module's
 * _icv_iconvstr: the lengths are updated to what is left, the result is
 * the module's (irreversible conversions of this call, or (size_t)-1 with
 * errno). Loader failures give (size_t)-1 with EINVAL.
 */
size_t icvh_iconvstr(const char *tocode, const char *fromcode, char *inarray,
                     size_t *inlen, char *outarray, size_t *outlen, int flags);

/* Closes the descriptor and unloads the module. 0, or -1 with EBADF. */
int icvh_close(icvh_t cd);

/* Full path of the module file behind an open handle. */
const char *icvh_module_path(icvh_t cd);

/*
 * Message for the last failure of an icvh_* call in this thread, or ""
 * when none has failed. Valid until the next icvh_* call in the thread.
 */
const char *icvh_last_error(void);

/* 1 when `name` is an acceptable encoding name, else 0. */
int icvh_valid_name(const char *name);

/*
 * Lists the conversions found on the search path: calls `fn` once for each
 * module file <FROM>_TO_<TO>.so whose two names are acceptable, in
 * search-path order, a conversion found in several folders only for the
 * first. Returns the number of conversions reported; stops early and
 * returns -1 when `fn` returns non-zero.
 */
int icvh_list(int (*fn)(const char *from, const char *to, const char *path,
                        void *ctx),
              void *ctx);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ICVHOST_H */
