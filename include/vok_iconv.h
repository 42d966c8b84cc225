/*
 * The exported interface of every module of the family (listed below): the
 * six host entry points and the shared conversion layer each module carries
 * (descriptor, policy dispatch, replacement and hex encoders, restorers,
 * readers).
 * Everything here has C linkage and is usable from C and C++.
 *
 * The modules of the family and their conversions:
 *
 *   UTF-32_TO_wchar_t-PCK    UTF-32 (byte-order mark, else little-endian)
 *                            to PCK wide characters; '?' and the count for
 *                            a character without PCK code.
 *   UTF-32_TO_wchar_t-eucJP  UTF-32, read the same way, to EUC wide
 *                            characters; '?' and the count for a character
 *                            without euc16 code or above U+FFFF (every
 *                            euc16 code has an EUC wide character).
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
 * Conventions that hold for every routine below unless it says otherwise:
 *
 * - Cursors are passed by address: input pointer, input count, output
 *   pointer, output count (a routine takes the ones it needs, in that
 *   order). A routine works on copies and stores them back only when its
 *   result is not -1; after -1 the caller's cursors are exactly as at
 *   entry, and bytes a failed writer placed past the caller's output
 *   pointer are not output. (_icv_iconv of every module also leaves those
 *   bytes untouched.)
 * - Policy routines look backwards: a caller passes its input pointer
 *   already past the n bytes being reported; the routine reads exactly
 *   those n bytes before the pointer and never moves it.
 * - Writers test the room before each byte they write; a character or a
 *   notation is output whole or, as far as the cursors show, not at all.
 *   Lack of room is -1 with errno E2BIG.
 * - Wide characters in a stream are four bytes, least significant first,
 *   at any alignment.
 * - irreversible_count only grows (never reset while the descriptor is
 *   open). It rises by one for: each '?' the loop of the UTF-32 modules
 *   writes for a character without code in its output; each call of
 *   __icv_non_identical (before its policy runs, so also for dropped
 *   characters and for calls whose write then fails); each call of
 *   __replace_invalid_wchar, __replace_invalid_ascii and
 *   __replace_invalid_iso2022jp (before the room test); each U+FFFD the
 *   UTF-8 writer writes (after it fits; so the wide-character to UTF-8
 *   modules count a code without mapping only once it is written).
 * - Count before write, kept on purpose: the loop of the UTF-32 modules
 *   counts a BMP character that has no euc16 code before it writes the
 *   '?', so a call that then fails with E2BIG has already counted it and
 *   the retry counts it again. It stays: the running total each call
 *   returns is part of the module's defined results, which hosts and tests
 *   compare call for call, and the other characters without code (in PCK
 *   those of JIS X 0212 only; in both, those above U+FFFF) count after the
 *   write. A host that must not double-count offers at least four bytes of
 *   room per unit before it calls (the glibc bridge does).
 * - The hooks and shared routines of each module bind to that module's
 *   own copies, also with several modules loaded into one process.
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

/* Masks tested as a whole:
   CONV_ILLEGAL_POLICY_MASK  CONV_REPLACE_INVALID, CONV_ILLEGAL_DISCARD and
                             CONV_ILLEGAL_REPLACE_HEX: a bit of them sends
                             illegal input to the policy;
   CONV_RESTORE_HEX_MASK     CONV_ILLEGAL_RESTORE_HEX and
                             CONV_NON_IDENTICAL_RESTORE_HEX: with a bit of
                             them the readers look for hex notation;
   CONV_NON_IDENTICAL_MASK   CONV_NON_IDENTICAL_DISCARD, _REPLACE_HEX and
                             _TRANSLIT: a bit of them sends a character
                             without equivalent to the policy;
   CONV_DISCARD_MASK         CONV_ILLEGAL_DISCARD and
                             CONV_NON_IDENTICAL_DISCARD: the discard setting
                             of _icv_iconvctl as a whole. */
#define CONV_ILLEGAL_POLICY_MASK 0x0302
#define CONV_RESTORE_HEX_MASK 0x2400
#define CONV_NON_IDENTICAL_MASK 0x5800
#define CONV_DISCARD_MASK 0x0900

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
#define ICV_STR_FLAGS_MASK 0x3 /* both of them */

/* Flag bit of the hex encoders: the byte continues a notation run. */
#define HEX_CONTINUATION 0x10

/* ---- Unit and notation geometry ------------------------------------- */
/* The one statement of the shapes every module and host relies on. A UTF-32
   unit and a wide character are VOK_UNIT_BYTES bytes; a hex notation of one
   byte is VOK_NOTATION_UNITS characters (IL--XX or NI--XX), so
   VOK_NOTATION_BYTES bytes in four-byte units; a reader looks for one only
   at a unit for which vok_may_start_notation holds. Wide characters are
   stored least significant byte first (vok_load_le32). */
#define VOK_UNIT_BYTES 4
#define VOK_NOTATION_UNITS 6
#define VOK_NOTATION_BYTES (VOK_NOTATION_UNITS * VOK_UNIT_BYTES)

#ifdef __cplusplus
#define VOK_GEOMETRY_FN static inline constexpr
#else
#define VOK_GEOMETRY_FN static inline
#endif

/* Whether a decoded unit may begin a hex notation: 'I' (of "IL") or 'N' (of
   "NI"). */
VOK_GEOMETRY_FN int vok_may_start_notation(uint32_t unit) {
  return unit == 'I' || unit == 'N';
}

/* A four-byte value stored least significant byte first, at any alignment. */
VOK_GEOMETRY_FN uint32_t vok_load_le32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
         (uint32_t)p[3] << 24;
}

#undef VOK_GEOMETRY_FN
/* ---- End of the unit and notation geometry --------------------------- */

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

/* ---- Entry points for the host --------------------------------------- */

/* _icv_open_attr: a new descriptor with the behaviour word stored unchecked,
   reset for the module's conversion (little_endian 1, bom_checked 0) and
   with the module's replacement character: '?' (0x3F) in the UTF-32
   modules, U+FFFD in the wide-character to UTF-8 modules. The second
   argument is ignored. Failure: the all-ones pointer, errno ENOMEM.
   _icv_open is _icv_open_attr(0, NULL). */
VOK_EXPORT void *_icv_open(void);
VOK_EXPORT void *_icv_open_attr(int behavior, void *ignored);
/* Frees the descriptor; a null one sets errno EBADF and does nothing. */
VOK_EXPORT void _icv_close(void *cd);
/* Requests 0-7 (compared unsigned; others do nothing and give 0):
   1 stores behavior in *arg and returns it; 2 stores whether a bit of
   CONV_DISCARD_MASK is set; 3 whether CONV_NON_IDENTICAL_TRANSLIT is set;
   4 replaces behavior with *arg; 5 with *arg non-zero sets behavior to
   exactly CONV_DISCARD_MASK, with 0 clears those two bits; 6 is refused
   (-1, ENOTSUP, *arg not read); 7 stores indicator (0). Results other than
   request 1's and 6's are 0. For requests 1-5 and 7 arg must point to a
   32-bit integer. */
VOK_EXPORT int _icv_iconvctl(void *cd, int request, void *arg);
/* Converts from *inbuf (the *inbytesleft bytes) into *outbuf (room
   *outbytesleft), storing all four cursors after every input unit dealt
   with completely.
   - A null inbuf or *inbuf resets the descriptor (the UTF-32 side and the
     replacement character as after opening) and returns 0; the output
     arguments are not touched. An input count of 0 returns the running
     count, nothing else happens.
   - Success: irreversible_count (the running total since open, not this
     call's). errno may then be EILSEQ when an illegal unit was handled by
     policy: the result, not errno, tells success.
   - Failure: -1 with EILSEQ (illegal unit without an illegal-input
     policy), EINVAL (incomplete last unit without CONV_REPLACE_INVALID;
     it stays unconsumed), E2BIG (no room for the unit's output); the
     cursors stand at the start of the failing unit, and the host may call
     again with more input or room.
   - In string mode (one-shot call) a NUL character ends the conversion
     successfully and stays unconsumed, unless CONV_IGNORE_NULL is set.
   UTF-32 to PCK and UTF-32 to EUC: read four-byte UTF-32 units, a
   byte-order mark on the first unit after a reset chooses the order
   (little-endian without one); write one pckwchar, or one eucwchar, per
   character, '?' for a character without code in the output (counted)
   unless a bit of CONV_NON_IDENTICAL_MASK sends it to __icv_non_identical.
   wchar_t-PCK to UTF-8 and wchar_t-eucJP to UTF-8: read each unit through
   __read_pckwchar, or __read_eucwchar (always least significant byte
   first, no byte-order mark); write the character's UTF-8; a legal code
   without a character becomes U+FFFD (counted once written) unless a bit
   of CONV_NON_IDENTICAL_MASK sends its four bytes to
   __icv_non_identical. */
VOK_EXPORT size_t _icv_iconv(void *cd, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft);
/* One-shot: opens a private descriptor with flags & ICV_STR_FLAGS_MASK
   (only ICV_STR_IGNORE_NULL and ICV_STR_REPLACE_INVALID pass), string mode
   on, converts the whole array, makes the end-of-input call and closes.
   *outlen is the loop's own output count, so it is up to date after every
   unit, also on failure; on return *inlen holds the bytes not consumed.
   Result: this call's irreversible count, or -1 with errno (ENOMEM before
   anything is done, else as _icv_iconv; EILSEQ survives the end call). The
   input array is only read. */
VOK_EXPORT size_t _icv_iconvstr(char *inarray, size_t *inlen, char *outarray,
                                size_t *outlen, int flags);

/* ---- The shared layer ----------------------------------------------- */

/* A new descriptor: behavior as given, every other field 0 or null (so
   big-endian and replacement 0 until the module's open sets them). All-ones
   pointer and ENOMEM on failure. */
VOK_EXPORT icv_state *__icv_open_attr(int behavior);

/* Policy dispatch. The dispatchers never write themselves: they reach the
   output encoding through the hooks __replace_hex and __replace_invalid,
   which each module binds to its output's encoders. Results 0 or -1 (the
   encoder's errno, E2BIG).

   __icv_illegal: the n bytes before *inbuf are illegal input. The first of
   CONV_ILLEGAL_DISCARD (nothing written), CONV_ILLEGAL_REPLACE_HEX (one
   "IL" notation per byte, flag 0 each), CONV_REPLACE_INVALID (one
   replacement character per byte) that is set wins; none, or n <= 0:
   nothing, 0. The result is that of the last write. Counts nothing itself
   (the replacement encoders count). Stores the output cursors on success;
   the input pointer and count are stored back unchanged. */
VOK_EXPORT ssize_t __icv_illegal(unsigned char **inbuf, size_t *inbytesleft,
                                 unsigned char **outbuf, size_t *outbytesleft,
                                 icv_state *cd, int n);
/* __icv_non_identical: the n bytes before *inbuf are a character without
   equivalent in the output. Raises irreversible_count by one first, then:
   CONV_NON_IDENTICAL_DISCARD writes nothing; else CONV_NON_IDENTICAL_
   REPLACE_HEX with n > 0 writes one "NI" notation per byte (flag 1, then
   0x11); else nothing. Stores the output cursors on success, never the
   input pointer. */
VOK_EXPORT ssize_t __icv_non_identical(unsigned char **inbuf,
                                       unsigned char **outbuf,
                                       size_t *outbytesleft, icv_state *cd,
                                       int n);
/* __icv_invalid: an incomplete last unit, already passed over; forwards to
   __replace_invalid. Callers call it only under CONV_REPLACE_INVALID. */
VOK_EXPORT ssize_t __icv_invalid(unsigned char **inbuf, unsigned char **outbuf,
                                 size_t *outbytesleft, icv_state *cd);

/* Policy hooks: one notation of one byte, one replacement character. The
   UTF-32 modules bind them to __replace_hex_wchar and
   __replace_invalid_wchar, the wide-character to UTF-8 modules to
   __replace_hex_utf32 and __replace_invalid_utf32. */
VOK_EXPORT ssize_t __replace_hex(unsigned char byte, unsigned char **inbuf,
                                 unsigned char **outbuf, size_t *outbytesleft,
                                 icv_state *cd, int flag);
VOK_EXPORT ssize_t __replace_invalid(unsigned char **inbuf,
                                     unsigned char **outbuf,
                                     size_t *outbytesleft, icv_state *cd);

/* Escape-sequence history, for encoders that repeat, in hex, an ISO-2022-JP
   escape sequence just before the reported byte. __clearbuf empties the
   record; __putbuf appends a byte (a sliding window of eight); __cmpbuf
   returns 0 when the len bytes just before the most recent one equal seq;
   __next_of_esc_seq writes, through __replace_hex with the flag plus
   HEX_CONTINUATION, the first of the twelve known sequences that the
   history shows, or nothing (0); -1 when a write fails. Encoders consult
   it when cd->esc_history is set and the flag lacks HEX_CONTINUATION. */
VOK_EXPORT void __clearbuf(esc_history_buf *hist);
VOK_EXPORT void __putbuf(esc_history_buf *hist, unsigned char byte);
VOK_EXPORT int __cmpbuf(esc_history_buf *hist, const unsigned char *seq,
                        int len);
VOK_EXPORT ssize_t __next_of_esc_seq(unsigned char **inbuf,
                                     unsigned char **outbuf,
                                     size_t *outbytesleft, icv_state *cd,
                                     int flag);

/* Wide-character output and input.
   __replace_hex_wchar: the notation of one byte as six wide characters (24
   bytes), "IL" when the flag has no bit but HEX_CONTINUATION, else "NI".
   __replace_invalid_wchar: cd->replacement_char as one wide character;
   counts one before the room test. __restore_hex_wchar: with the first of
   six wide characters just before *inbuf spelling IL--XX or NI--XX (the
   other five within the input count), consumes them and writes the one
   byte XX: 1; nothing there: 0; no room for the byte: -1, E2BIG. */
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

/* UTF-32 input: as __restore_hex_wchar, the units read in the
   descriptor's byte order. */
VOK_EXPORT ssize_t __restore_hex_ucs(unsigned char **inbuf, size_t *inbytesleft,
                                     unsigned char **outbuf,
                                     size_t *outbytesleft, icv_state *cd);

/* Byte-stream output and input: the notation as six bytes; the replacement
   as one byte, counted before the room test; __restore_hex_ascii restores
   "IL--XX" only under CONV_ILLEGAL_RESTORE_HEX and "NI--XX" only under
   CONV_NON_IDENTICAL_RESTORE_HEX, the first of the six bytes lying just
   before *inbuf (the other five within the input count). */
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

/* ISO-2022-JP output: as the byte-stream encoders, preceded by the escape
   sequence that shift_state calls for; "IL" only for flag 0. */
VOK_EXPORT ssize_t __replace_hex_iso2022jp(unsigned char byte,
                                           unsigned char **inbuf,
                                           unsigned char **outbuf,
                                           size_t *outbytesleft, icv_state *cd,
                                           int flag);
VOK_EXPORT ssize_t __replace_invalid_iso2022jp(unsigned char **outbuf,
                                               size_t *outbytesleft,
                                               icv_state *cd);

/* UTF-8 output. __replace_hex_utf32: the notation as six bytes.
   __replace_invalid_utf32: with a bit of CONV_NON_IDENTICAL_MASK set and
   replacement_char U+FFFD, the one byte before *inbuf goes to
   __icv_non_identical (n = 1) instead; otherwise replacement_char is
   written as UTF-8, a U+FFFD counted once it fits; a surrogate or a value
   above U+10FFFF fails with EILSEQ. */
VOK_EXPORT ssize_t __replace_hex_utf32(unsigned char byte,
                                       unsigned char **inbuf,
                                       unsigned char **outbuf,
                                       size_t *outbytesleft, icv_state *cd,
                                       int flag);
VOK_EXPORT ssize_t __replace_invalid_utf32(unsigned char **inbuf,
                                           unsigned char **outbuf,
                                           size_t *outbytesleft, icv_state *cd);

/* Wide characters of the Japanese locales.
   __get_pckwchar: types 0 and 1 give the low byte of byte1; any other type
   joins byte1 (lead) and byte2 (trail) into a Shift_JIS code and gives its
   pckwchar (see vok_pckwchar.h), all ones outside the two-byte runs; the
   trail byte is not validated. __get_eucwchar: the EUC wide character of
   code set 0 (the byte), 1 (0x30000000 | b1 << 7 | b2), 2 (0x10000000 |
   b1), any other (0x20000000 | b1 << 7 | b2), 7 bits of each byte.
   __read_eucwchar, __read_pckwchar: read one four-byte unit (least
   significant first) and give its euc16 or Shift_JIS code in *code:
   4 (character read, input moved by 4, output untouched); 0 (progress
   without a character: an illegal unit handled by policy, with errno left
   EILSEQ; a restored notation; an incomplete tail replaced under
   CONV_REPLACE_INVALID); -1 (EILSEQ: illegal without a bit of
   CONV_ILLEGAL_POLICY_MASK; EINVAL: fewer than four bytes without
   CONV_REPLACE_INVALID; E2BIG: no room for what a policy writes). Illegal
   pckwchar values: 0x80-0xA0, 0xE0-0xFF, 0x3C7A and up, and two-byte
   values whose trail byte is not 0x40-0x7E or 0x80-0xFC. Illegal eucwchar
   values (the code set in bits 28-29, as __get_eucwchar builds them): in
   code set 0 a bit of 7-20 set, unless the whole unit is a single byte
   0x80-0xFF; in code sets 1 and 3 a bit of 14-20 set or a byte field
   (bits 7-13, 0-6) outside 0x21-0x7E; in code set 2 a bit of 7-20 set or
   bits 0-6 outside 0x21-0x7E. Bits 21-27, 30 and 31 are not examined
   otherwise. Notations are looked for under CONV_RESTORE_HEX_MASK when the
   unit is 'I' or 'N' and 24 bytes are left. */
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
