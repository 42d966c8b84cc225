// Mapping details shown by icvconv --explain.
#ifndef ICVCONV_EXPLAIN_INFO_H
#define ICVCONV_EXPLAIN_INFO_H

// euc16 code of a code point, 0xFFFF for none (and for U+10000 and up).
unsigned explain_euc16(unsigned code);

// Shift_JIS code of a JIS X 0212 code (both top bits clear) in the IBM
// extension block, or 0x3F when it has none.
unsigned explain_ibm_lookup(unsigned jis212);

#endif  // ICVCONV_EXPLAIN_INFO_H
