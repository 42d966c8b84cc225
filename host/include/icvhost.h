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
 *      separated by ':'. Only absolute paths are used: empty entries are
 *      passed over and relative ones skipped (icvh_search_path reports
 *      them, and so does the message of a failed lookup). The variable is
 *      read with secure_getenv, so a program running set-user-ID or
 *      set-group-ID ignores it;
 *   2. the module folder installed with the library, found at run time
 *      from where the library was loaded (<libdir>/vok_iconv/modules in
 *      the default layout), so an installed tree can be moved as a whole.
 *
 * Encoding names are outside input and are checked before any file is
 * looked up: 1 to 64 characters from A-Z a-z 0-9 and - _ . : + , not
 * starting with '.', and not containing "..". Anything else (a '/', a
 * space, a control or non-ASCII byte) is refused with EINVAL, so a name
 * can never reach a file outside the module folders. A name that is one
 * of the spellings of the family's own forms (WCHAR-T-PCK, wchar_t-pck,
 * ...; the table is in icvconv(1)) is first turned into its canonical
 * name. A file name is first tried exactly as given; when no folder has
 * it, a folder entry that matches it with ASCII case ignored is taken. A
 * failed lookup's message names the folders searched.
 *
 * Errors are reported as iconv(3) reports them: (size_t)-1 or
 * (icvh_t)-1 with errno; running out of memory gives ENOMEM. No C++
 * exception leaves any of these functions. A readable message for the last
 * failure of the calling thread is available from icvh_last_error().
 */
#ifndef ICVHOST_H
#define ICVHOST_H

#include <stddef.h>

#if defined(ICVH_BUILDING)
#define ICVH_EXPORT __attribute__((visibility("default")))
#else
#define ICVH_EXPORT
#endif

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
ICVH_EXPORT icvh_t icvh_open(const char *tocode, const char *fromcode);

/* Same, through the module's _icv_open_attr with the behaviour word. */
ICVH_EXPORT icvh_t icvh_open_attr(const char *tocode, const char *fromcode,
                                  int behavior);

/*
 * Converts as iconv(3) does. On success the result is the number of
 * irreversible conversions made by this call; on failure (size_t)-1 with
 * the module's errno (E2BIG, EILSEQ, EINVAL) and the four cursors at the
 * start of the unit that failed. A null `inbuf` (or *inbuf) ends the
 * input and resets the conversion state.
 */
ICVH_EXPORT size_t icvh_iconv(icvh_t cd, char **inbuf, size_t *inbytesleft,
                              char **outbuf, size_t *outbytesleft);

/*
 * The module's running total of irreversible conversions, as its last
 * successful conversion call returned it (0 before the first one).
 */
ICVH_EXPORT unsigned long long icvh_irreversible(icvh_t cd);

/*
 * Passes a control request (ICV_CTL_GET_BEHAVIOR to ICV_CTL_GET_INDICATOR,
 * 1 to 7) with a pointer to a 32-bit integer to the module's
 * _icv_iconvctl. Another request or a null `arg` gives -1 with EINVAL
 * without reaching the module.
 */
ICVH_EXPORT int icvh_iconvctl(icvh_t cd, int request, void *arg);

/*
 * One-shot conversion of a whole array through the module's
 * _icv_iconvstr: the lengths are updated to what is left, the result is
 * the module's (irreversible conversions of this call, or (size_t)-1 with
 * errno). Loader failures give (size_t)-1 with EINVAL.
 */
ICVH_EXPORT size_t icvh_iconvstr(const char *tocode, const char *fromcode,
                                 char *inarray, size_t *inlen, char *outarray,
                                 size_t *outlen, int flags);

/* Closes the descriptor and unloads the module. 0, or -1 with EBADF. */
ICVH_EXPORT int icvh_close(icvh_t cd);

/* Full path of the module file behind an open handle. */
ICVH_EXPORT const char *icvh_module_path(icvh_t cd);

/*
 * Message for the last failure of an icvh_* call in this thread, or ""
 * when none has failed. Valid until the next icvh_* call in the thread.
 */
ICVH_EXPORT const char *icvh_last_error(void);

/* 1 when `name` is an acceptable encoding name, else 0. */
ICVH_EXPORT int icvh_valid_name(const char *name);

/*
 * Lists the conversions found on the search path: calls `fn` once for each
 * module file <FROM>_TO_<TO>.so whose two names are acceptable, in
 * search-path order, a conversion found in several folders only for the
 * first. Returns the number of conversions reported; stops early and
 * returns -1 when `fn` returns non-zero, or -1 with errno ENOMEM.
 */
ICVH_EXPORT int icvh_list(int (*fn)(const char *from, const char *to,
                                    const char *path, void *ctx),
                          void *ctx);

/*
 * Reports the module search path in order: calls `fn` once for each folder
 * searched, with `note` NULL, and once for each ICV_MODULE_PATH entry that
 * is not used, with `note` saying why (for a -v view). Returns the number of
 * folders searched, or -1 when `fn` returns non-zero, or -1 with errno
 * ENOMEM.
 */
ICVH_EXPORT int icvh_search_path(int (*fn)(const char *dir, const char *note,
                                           void *ctx),
                                 void *ctx);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ICVHOST_H */
