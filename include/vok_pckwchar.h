/*
 * The PCK wide character (pckwchar) and its Shift_JIS code, both ways.
 *
 * Single-byte codes (ASCII 0x00-0x7F, half-width katakana 0xA1-0xDF) are
 * their own value. The two-byte codes are packed into one gap-free run of
 * values starting at 0x0100, right after the single bytes:
 *
 *   lead 0x81-0x9F: 0x8140 (the first two-byte code) is to become 0x0100,
 *                   so the offset is 0x8140 - 0x0100 = 0x8040; the last
 *                   code of this run, 0x9FFC, becomes 0x1FBC.
 *   lead 0xE0-0xFC: the run goes on at 0x1FBD, so 0xE040 - 0x1FBD = 0xC083;
 *                   the last code, 0xFCFC, becomes 0x3C79.
 *
 * The lead bytes 0xA0-0xDF between the two runs are not two-byte leads, so
 * nothing is lost by closing the gap. Trail bytes are not validated here:
 * every code of the two runs has a value, and a reader that needs legal
 * codes only (trail 0x40-0x7E or 0x80-0xFC) tests the trail itself.
 *
 * Worked example: HIRAGANA LETTER A is Shift_JIS 0x82A0; 0x82A0 - 0x8040 =
 * 0x0260, stored as the bytes 60 02 00 00. Back: 0x0260 lies in
 * 0x0100-0x1FBC, so 0x0260 + 0x8040 = 0x82A0. The user-defined code 0xF040
 * gives 0xF040 - 0xC083 = 0x2FBD, and 0x2FBD + 0xC083 = 0xF040.
 *
 * Usable from C and C++ (constexpr in C++).
 */
#ifndef VOK_PCKWCHAR_H
#define VOK_PCKWCHAR_H

#include <stdint.h>

#ifdef __cplusplus
#define VOK_PCK_FN static inline constexpr
#else
#define VOK_PCK_FN static inline
#endif

/* Offsets of the two two-byte runs and their bounds. tools/pck_arith.py
   reads these values for the table generator: keep each a hexadecimal
   literal with the u suffix. */
#define VOK_PCK_LOW_OFFSET 0x8040u  /* lead 0x81-0x9F */
#define VOK_PCK_HIGH_OFFSET 0xC083u /* lead 0xE0-0xFC */
#define VOK_PCK_LOW_FIRST 0x8140u
#define VOK_PCK_LOW_LAST 0x9FFCu
#define VOK_PCK_HIGH_FIRST 0xE040u
#define VOK_PCK_HIGH_LAST 0xFCFCu
/* Value range of the two-byte codes; 0x3C7A and above is never a pckwchar. */
#define VOK_PCKWCHAR_TWO_BYTE_FIRST 0x0100u
#define VOK_PCKWCHAR_LOW_LAST 0x1FBCu
#define VOK_PCKWCHAR_LAST 0x3C79u

/* The pckwchar of a two-byte Shift_JIS code, or all ones outside both runs. */
VOK_PCK_FN uint32_t vok_sjis2_to_pckwchar(uint32_t code) {
  return code >= VOK_PCK_LOW_FIRST && code <= VOK_PCK_LOW_LAST
             ? code - VOK_PCK_LOW_OFFSET
         : code >= VOK_PCK_HIGH_FIRST && code <= VOK_PCK_HIGH_LAST
             ? code - VOK_PCK_HIGH_OFFSET
             : 0xFFFFFFFFu;
}

/* The pckwchar of a Shift_JIS code of one byte (0x00-0xFF, its own value)
   or two bytes. */
VOK_PCK_FN uint32_t vok_sjis_to_pckwchar(uint32_t code) {
  return code <= 0xFFu ? code : vok_sjis2_to_pckwchar(code);
}

/* The Shift_JIS code of a pckwchar value: single bytes as they are, the
   two-byte values back to their code; all ones for 0x3C7A and above. The
   values 0x80-0xFF are given back as bytes; whether such a byte is a PCK
   character (0xA1-0xDF only) is the caller's test. */
VOK_PCK_FN uint32_t vok_pckwchar_to_sjis(uint32_t w) {
  return w < VOK_PCKWCHAR_TWO_BYTE_FIRST ? w
         : w <= VOK_PCKWCHAR_LOW_LAST    ? w + VOK_PCK_LOW_OFFSET
         : w <= VOK_PCKWCHAR_LAST        ? w + VOK_PCK_HIGH_OFFSET
                                         : 0xFFFFFFFFu;
}

#undef VOK_PCK_FN

#endif /* VOK_PCKWCHAR_H */
