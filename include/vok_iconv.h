/*
 * Public declarations of the conversion modules of the family and of the
 * shared conversion layer each of them carries (policy dispatch,
 * replacement and hex encoders, readers). Every module exports the same
 * interface; they differ in their conversion:
 *
 *   UTF-32_TO_wchar_t-PCK    UTF-32 (byte-order mark, else little-endian)
 *                            to PCK wide characters; '?' and the count for
 *                            a character without PCK code.
 *   wchar_t-PCK_TO_UTF-8     PCK wide characters to UTF-8; U+FFFD and the
 *                            count for a legal code without character.
 *   wchar_t-eucJP_TO_UTF-8   EUC wide characters to UTF-8, the inverse of
 *                            the Unicode to euc16 table; U+FFFD and the
 *                            count for a legal code without character. The
 *                            single bytes 0x80 to 0xFF of code set 0 (which
 *                            __read_eucwchar gives as 0x1080 to 0x10FF) are
 *                            such codes: no code point converts to them, so
 *                            they have no mapping, as have code-set-2 codes
 *                            above the half-width katakana (0xE0 to 0xFE).
 *
 * Wide characters are four bytes, least significant first. Everything here
 * has C linkage and is usable from C and C++.
 */
#ifndef VOK_ICONV_H
#define VOK_ICONV_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h> /* ssize_t */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VOK_ICONV_BUILDING)
#define VOK_EXPORT __attribute__((visibility("default")))
#else
#define VOK_EXPORT
#endif

/* Behaviour word bits. */
#define CONV_IGNORE_NULL 0x0001
#define CONV_REPLACE_INVALID 0x0002
#define CONV_ILLEGAL_DISCARD 0x0100
#define CONV_ILLEGAL_REPLACE_HEX 0x0200
#define CONV_ILLEGAL_RESTORE_HEX 0x0400
#define CONV_NON_IDENTICAL_DISCARD 0x0800
#define CONV_NON_IDENTICAL_REPLACE_HEX 0x1000
#define CONV_NON_IDENTICAL_RESTORE_HEX 0x2000
#define CONV_NON_IDENTICAL_TRANSLIT 0x4000

/* Masks tested as a whole. */
#define CONV_ILLEGAL_POLICY_MASK 0x0302 /* illegal input goes to the policy */
#define CONV_RESTORE_HEX_MASK 0x2400    /* readers look for hex notation */
#define CONV_NON_IDENTICAL_MASK 0x5800  /* unmappable goes to the policy */
#define CONV_DISCARD_MASK 0x0900        /* the discard setting as a whole */

/* _icv_iconvctl request numbers. */
#define ICV_CTL_GET_BEHAVIOR 1
#define ICV_CTL_GET_DISCARD 2
#define ICV_CTL_GET_TRANSLIT 3
#define ICV_CTL_SET_BEHAVIOR 4
#define ICV_CTL_SET_DISCARD 5
#define ICV_CTL_SET_TRANSLIT 6
#define ICV_CTL_GET_INDICATOR 7

/* _icv_iconvstr flags: the only two bits it passes on. */
#define ICV_STR_IGNORE_NULL 0x1
#define ICV_STR_REPLACE_INVALID 0x2

/* Flag bit of the hex encoders: the byte continues a notation run. */
#define HEX_CONTINUATION 0x10

/* Recent input bytes, oldest first, for repeating escape sequences. */
typedef struct esc_history_buf {
  unsigned char buf[8];
  signed char count; /* valid bytes, 0 to 8 */
} esc_history_buf;

/* The conversion descriptor. */
typedef struct icv_state {
  uint32_t shift_state;
  uint32_t reserved;
  uint32_t bom_checked;
  uint32_t little_endian;
  uint64_t irreversible_count;
  uint32_t behavior;
  uint32_t replacement_char;
  int32_t indicator;
  uint32_t string_mode;
  esc_history_buf *esc_history;
} icv_state;

/* Entry points for the host. */
VOK_EXPORT void *_icv_open(void);
VOK_EXPORT void *_icv_open_attr(int behavior, void *ignored);
VOK_EXPORT void _icv_close(void *cd);
VOK_EXPORT int _icv_iconvctl(void *cd, int request, void *arg);
VOK_EXPORT size_t _icv_iconv(void *cd, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft);
VOK_EXPORT size_t _icv_iconvstr(char *inarray, size_t *inlen, char *outarray,
                                size_t *outlen, int flags);

/* Descriptor allocation shared by the module family. */
VOK_EXPORT icv_state *__icv_open_attr(int behavior);

/* Policy dispatch. */
VOK_EXPORT ssize_t __icv_illegal(unsigned char **inbuf, size_t *inbytesleft,
                                 unsigned char **outbuf, size_t *outbytesleft,
                                 icv_state *cd, int n);
VOK_EXPORT ssize_t __icv_non_identical(unsigned char **inbuf,
                                       unsigned char **outbuf,
                                       size_t *outbytesleft, icv_state *cd,
                                       int n);
VOK_EXPORT ssize_t __icv_invalid(unsigned char **inbuf, unsigned char **outbuf,
                                 size_t *outbytesleft, icv_state *cd);

/* Policy hooks, bound to the encoders of the module's output encoding. */
VOK_EXPORT ssize_t __replace_hex(unsigned char byte, unsigned char **inbuf,
                                 unsigned char **outbuf, size_t *outbytesleft,
                                 icv_state *cd, int flag);
VOK_EXPORT ssize_t __replace_invalid(unsigned char **inbuf,
                                     unsigned char **outbuf,
                                     size_t *outbytesleft, icv_state *cd);

/* Escape-sequence history. */
VOK_EXPORT void __clearbuf(esc_history_buf *hist);
VOK_EXPORT void __putbuf(esc_history_buf *hist, unsigned char byte);
VOK_EXPORT int __cmpbuf(esc_history_buf *hist, const unsigned char *seq,
                        int len);
VOK_EXPORT ssize_t __next_of_esc_seq(unsigned char **inbuf,
                                     unsigned char **outbuf,
                                     size_t *outbytesleft, icv_state *cd,
                                     int flag);

/* Wide-character output and input. */
VOK_EXPORT ssize_t __replace_hex_wchar(unsigned char byte,
                                       unsigned char **inbuf,
                                       unsigned char **outbuf,
                                       size_t *outbytesleft, icv_state *cd,
                                       int flag);
VOK_EXPORT ssize_t __replace_invalid_wchar(unsigned char **outbuf,
                                           size_t *outbytesleft, icv_state *cd);
VOK_EXPORT ssize_t __restore_hex_wchar(unsigned char **inbuf,
                                       size_t *inbytesleft,
                                       unsigned char **outbuf,
                                       size_t *outbytesleft, icv_state *cd);

/* UTF-32 input. */
VOK_EXPORT ssize_t __restore_hex_ucs(unsigned char **inbuf, size_t *inbytesleft,
                                     unsigned char **outbuf,
                                     size_t *outbytesleft, icv_state *cd);

/* Byte-stream output and input. */
VOK_EXPORT ssize_t __replace_hex_ascii(unsigned char byte,
                                       unsigned char **inbuf,
                                       unsigned char **outbuf,
                                       size_t *outbytesleft, icv_state *cd,
                                       int flag);
VOK_EXPORT ssize_t __replace_invalid_ascii(unsigned char **outbuf,
                                           size_t *outbytesleft, icv_state *cd);
VOK_EXPORT ssize_t __restore_hex_ascii(unsigned char **inbuf,
                                       size_t *inbytesleft,
                                       unsigned char **outbuf,
                                       size_t *outbytesleft, icv_state *cd);

/* ISO-2022-JP output. */
VOK_EXPORT ssize_t __replace_hex_iso2022jp(unsigned char byte,
                                           unsigned char **inbuf,
                                           unsigned char **outbuf,
                                           size_t *outbytesleft, icv_state *cd,
                                           int flag);
VOK_EXPORT ssize_t __replace_invalid_iso2022jp(unsigned char **outbuf,
                                               size_t *outbytesleft,
                                               icv_state *cd);

/* UTF-8 output. */
VOK_EXPORT ssize_t __replace_hex_utf32(unsigned char byte,
                                       unsigned char **inbuf,
                                       unsigned char **outbuf,
                                       size_t *outbytesleft, icv_state *cd,
                                       int flag);
VOK_EXPORT ssize_t __replace_invalid_utf32(unsigned char **inbuf,
                                           unsigned char **outbuf,
                                           size_t *outbytesleft, icv_state *cd);

/* Wide characters of the Japanese locales. */
VOK_EXPORT uint32_t __get_pckwchar(unsigned int type, int byte1, int byte2);
VOK_EXPORT uint32_t __get_eucwchar(int codeset, int byte1, int byte2);
VOK_EXPORT ssize_t __read_eucwchar(uint16_t *code, unsigned char **inbuf,
                                   size_t *inbytesleft, unsigned char **outbuf,
                                   size_t *outbytesleft, icv_state *cd);
VOK_EXPORT ssize_t __read_pckwchar(uint16_t *code, unsigned char **inbuf,
                                   size_t *inbytesleft, unsigned char **outbuf,
                                   size_t *outbytesleft, icv_state *cd);

#ifdef __cplusplus
} /* extern "C" */
#endif

#if defined(__cplusplus) && __SIZEOF_POINTER__ == 8
static_assert(offsetof(icv_state, shift_state) == 0, "layout");
static_assert(offsetof(icv_state, reserved) == 4, "layout");
static_assert(offsetof(icv_state, bom_checked) == 8, "layout");
static_assert(offsetof(icv_state, little_endian) == 12, "layout");
static_assert(offsetof(icv_state, irreversible_count) == 16, "layout");
static_assert(offsetof(icv_state, behavior) == 24, "layout");
static_assert(offsetof(icv_state, replacement_char) == 28, "layout");
static_assert(offsetof(icv_state, indicator) == 32, "layout");
static_assert(offsetof(icv_state, string_mode) == 36, "layout");
static_assert(offsetof(icv_state, esc_history) == 40, "layout");
static_assert(sizeof(icv_state) == 48, "layout");
static_assert(offsetof(esc_history_buf, count) == 8, "layout");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L && \
    __SIZEOF_POINTER__ == 8
_Static_assert(sizeof(icv_state) == 48, "layout");
#endif

#endif /* VOK_ICONV_H */
