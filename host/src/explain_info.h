// What the module's own code says about a character, for icvconv --explain.
// Everything here comes from the internal static library (the same objects
// as the module); this file is the one place the explain view reaches into
// it.
#ifndef ICVCONV_EXPLAIN_INFO_H
#define ICVCONV_EXPLAIN_INFO_H

#include <stddef.h>
#include <stdint.h>

// euc16 code of a code point, 0xFFFF for none (and for U+10000 and up).
unsigned explain_euc16(unsigned code);

// Shift_JIS code of a pckwchar the forward module wrote (the family's
// pckwchar arithmetic); -1 for a value that is no pckwchar.
long explain_sjis(uint32_t pckwchar);

// The wide-character forms the way back reads.
enum class wide_form { kPck, kEuc };

// The module's wide-character reader (__read_pckwchar or __read_eucwchar)
// on the four bytes at p, with no policy: true and the unit's Shift_JIS or
// euc16 code for a legal unit, false for an illegal one.
bool explain_wide_read(wide_form f, const unsigned char *p, uint16_t *code);

// Whether the reader takes the 24 bytes at p for a hex notation to restore
// under the behaviour word's restore bits.
bool explain_wide_notation(wide_form f, const unsigned char *p, int behavior);

// What the UTF-8 reader of the modules that read UTF-8 makes of the bytes
// at p (n of them): a character (*code its code point), an ill-formed
// subpart (one illegal unit), or a valid prefix that the end of the bytes
// cuts short; *length is the bytes it covers.
enum class utf8_kind { kChar, kIllFormed, kCut };
utf8_kind explain_utf8(const unsigned char *p, size_t n, uint32_t *code,
                       size_t *length);

// Whether the six bytes at p read as ASCII are a hex notation.
bool explain_ascii_notation(const unsigned char *p);

// The EUC-JP bytes of an eucwchar, packed as the byte module packs them
// (the bytes from bit 0 up, their number in bits 24 to 31); 0 for a unit
// that is illegal or has no byte form.
uint32_t explain_euc_bytes(uint32_t eucwchar);

// Code set (0 to 3) of an eucwchar, from its tag.
int explain_euc_codeset(uint32_t eucwchar);

// The module's UTF-32 reader, one unit at a time, with its byte-order
// state.
class explain_reader {
 public:
  explain_reader();
  ~explain_reader();
  explain_reader(const explain_reader &) = delete;
  explain_reader &operator=(const explain_reader &) = delete;
  void reset();
  enum kind { kMark, kChar, kIllegal };
  // Reads the four bytes at p; *value: the code point, or the unit's value
  // in the byte order read so far.
  kind read(const unsigned char *p, uint32_t *value);
  // The byte of the hex notation in the 24 bytes at p, or -1.
  int notation(const unsigned char *p) const;
  bool big_endian() const;

 private:
  struct icv_state *cd_;
};

#endif  // ICVCONV_EXPLAIN_INFO_H
