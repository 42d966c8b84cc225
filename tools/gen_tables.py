#!/usr/bin/python3
"""Generate the character mapping tables of the module family.

Writes, into the folder given as the only argument (src/tables normally):
  ucs2_to_euc16_table.h   the two-level Unicode (BMP) -> euc16 table of the
                          UTF-32 modules
  ibmext_kana_tables.h    sjtoibmext and the three halfkana2zenkaku tables
  pckwchar_to_ucs2_table.h  the flat pckwchar -> Unicode table of the
                          wchar_t-PCK to UTF-8 module
  euc16_to_ucs2_table.h   the two-level euc16 -> Unicode table of the
                          wchar_t-eucJP to UTF-8 module

Sources: JIS X 0208 and JIS X 0212 from Python's euc_jp codec, checked
entry by entry against Tcl's independent jis0208.enc / jis0212.enc; the IBM
extension block and the NEC row 13 characters from Python's cp932 codec.
The JIS <-> Shift_JIS and pckwchar arithmetic comes from pck_arith.py,
which reads the pckwchar packing from include/vok_pckwchar.h and checks its
JIS arithmetic against src/tables/jis_tables.h.

The Unicode -> euc16 table is built by eight rules, applied in this order;
no code point may be mapped twice, so a later rule only adds (the code
marks each rule where it is applied):
  rule 1  U+0000-U+007F map to themselves (code set 0).
  rule 2  U+00A5 and U+203E map to 0x5C and 0x7E as well: the roman forms
          of those two bytes.
  rule 3  the half-width katakana U+FF61-U+FF9F map to the single bytes
          0xA1-0xDF (code set 2).
  rule 4  every JIS X 0208 character maps to its code | 0x8080 (code set
          1), and five compatibility forms (JIS208_SECOND) map to the code
          of the JIS character they stand for.
  rule 5  the NEC row 13 characters (Shift_JIS lead byte 0x87) that are
          neither JIS X 0208 characters already nor the numero sign map to
          row 0x2D | 0x8080.
  rule 6  every JIS X 0212 character maps to its code | 0x8000 (code set
          3), its 0x2237 reached from U+FF5E rather than U+007E, and U+FFE4
          maps to the broken bar's 0xA243 as well.
  rule 7  the IBM extension characters (Shift_JIS 0xFA40-0xFC4B) that no
          earlier rule maps take the IBM-area codes 0x7373-0x737E and
          0x7421-0x747E | 0x8000, in Shift_JIS order; sjtoibmext records,
          per IBM code, that code, the JIS X 0212 code an earlier rule gave
          the character, or 0xFFFF where the character is JIS X 0208.
  rule 8  the user-defined code points U+E000-U+E3AB map to JIS X 0208
          rows 0x75-0x7E | 0x8080, U+E3AC-U+E757 to the same JIS X 0212
          rows | 0x8000.
The two-source code points are then pinned (CONTESTED), and the count of
every rule's class, of codes and of non-empty blocks is checked.

The PCK side is checked over that table: the class of each euc16 code and
the pckwchar the UTF-32 to PCK module writes for it (check_pck_results).
The decode tables are the inverses (build_decode, build_euc_decode): a code
with one source decodes to it, a code with two to its JIS source, and a
PCK code the forward module never writes but cp932 reads as a character
decodes like the code the forward module writes for that character.

Every count the design relies on is asserted; any mismatch stops the run
without writing anything.

Usage: /usr/bin/python3 tools/gen_tables.py src/tables
"""

import os
import sys
import unicodedata

sys.dont_write_bytecode = True  # no __pycache__ beside the tools
import pck_arith  # noqa: E402
from pck_arith import (jis212tosj1, jis_to_sjis, pckwchar_to_sjis,  # noqa
                       sjis2_to_pckwchar, sjtojis2)

COMMAND = "/usr/bin/python3 tools/gen_tables.py src/tables"
TCL_DIR = "/usr/share/tcltk/tcl8.6/encoding"

NO_MAP = 0xFFFF


class GenError(Exception):
    pass


def check(cond, msg):
    if not cond:
        raise GenError(msg)


# --- Sources -----------------------------------------------------------------


def decode(raw, codec):
    try:
        s = raw.decode(codec)
    except UnicodeDecodeError:
        return None
    return ord(s) if len(s) == 1 else None


def python_jis():
    """JIS X 0208 and JIS X 0212 (7-bit codes -> code point) from euc_jp."""
    j208, j212 = {}, {}
    for r in range(0x21, 0x7F):
        for c in range(0x21, 0x7F):
            u = decode(bytes([r | 0x80, c | 0x80]), "euc_jp")
            if u is not None:
                j208[(r << 8) | c] = u
            u = decode(bytes([0x8F, r | 0x80, c | 0x80]), "euc_jp")
            if u is not None:
                j212[(r << 8) | c] = u
    return j208, j212


def tcl_enc(name):
    """Parse a Tcl double-byte encoding file into {code: code point}."""
    path = os.path.join(TCL_DIR, name)
    with open(path, encoding="ascii") as f:
        lines = [ln.strip() for ln in f if not ln.startswith("#")]
    check(lines[0] == "D", f"{path}: not a double-byte encoding")
    pages = int(lines[1].split()[2])
    out = {}
    pos = 2
    for _ in range(pages):
        page = int(lines[pos], 16)
        cells = "".join(lines[pos + 1:pos + 17])
        check(len(cells) == 1024, f"{path}: page {page:02X} malformed")
        pos += 17
        for lo in range(256):
            u = int(cells[lo * 4:lo * 4 + 4], 16)
            if u:
                out[(page << 8) | lo] = u
    return out


def compare_sources(name, py, tcl):
    # Rules 4 and 6 override 0x2140 and 0x2237 anyway; both sources happen to
    # agree on them, so no disagreement of any kind is tolerated.
    for code in sorted(set(py) | set(tcl)):
        a, b = py.get(code), tcl.get(code)
        check(a == b, f"{name} 0x{code:04X}: euc_jp gives {a}, Tcl gives {b}")


# --- The IBM extension block ------------------------------------------------


def sj_index_to_code(i):
    return 0xFA40 + i + 64 * (i // 192)


# --- The Unicode -> euc16 table ---------------------------------------------

NEC_ROW13 = (
    [(0x2D21 + k, 0x2460 + k) for k in range(20)]
    + [(0x2D35 + k, 0x2160 + k) for k in range(10)]
    + [(0x2D40, 0x3349), (0x2D41, 0x3314), (0x2D42, 0x3322),
       (0x2D43, 0x334D), (0x2D44, 0x3318), (0x2D45, 0x3327),
       (0x2D46, 0x3303), (0x2D47, 0x3336), (0x2D48, 0x3351),
       (0x2D49, 0x3357), (0x2D4A, 0x330D), (0x2D4B, 0x3326),
       (0x2D4C, 0x3323), (0x2D4D, 0x332B), (0x2D4E, 0x334A),
       (0x2D4F, 0x333B)]
    + [(0x2D50 + k, 0x339C + k) for k in range(3)]
    + [(0x2D53, 0x338E), (0x2D54, 0x338F), (0x2D55, 0x33C4),
       (0x2D56, 0x33A1), (0x2D5F, 0x337B), (0x2D60, 0x301D),
       (0x2D61, 0x301F), (0x2D63, 0x33CD), (0x2D64, 0x2121)]
    + [(0x2D65 + k, 0x32A4 + k) for k in range(5)]
    + [(0x2D6A, 0x3231), (0x2D6B, 0x3232), (0x2D6C, 0x3239),
       (0x2D6D, 0x337E), (0x2D6E, 0x337D), (0x2D6F, 0x337C),
       (0x2D73, 0x222E), (0x2D74, 0x2211), (0x2D78, 0x221F),
       (0x2D79, 0x22BF)]
)

IBM_IDEOGRAPHS = [
    0x70BB, 0x4EFC, 0x50F4, 0x51EC, 0x5307, 0x5324, 0xFA0E, 0x548A, 0x5759,
    0xFA0F, 0xFA10, 0x589E, 0x5BEC, 0x5CF5, 0x5D53, 0xFA11, 0x5FB7, 0x6085,
    0x6120, 0x654E, 0x663B, 0x6665, 0xFA12, 0xF929, 0x6801, 0xFA13, 0xFA14,
    0x6A6B, 0x6AE2, 0x6DF8, 0x6DF2, 0x7028, 0xFA15, 0xFA16, 0x7501, 0x7682,
    0x769E, 0xFA17, 0x7930, 0xFA18, 0xFA19, 0xFA1A, 0xFA1B, 0x7AE7, 0xFA1C,
    0xFA1D, 0x7DA0, 0x7DD6, 0xFA1E, 0x8362, 0xFA1F, 0x85B0, 0xFA20, 0xFA21,
    0x8807, 0xFA22, 0x8B7F, 0x8CF4, 0x8D76, 0xFA23, 0xFA24, 0xFA25, 0x90DE,
    0xFA26, 0x9115, 0xFA27, 0xFA28, 0x9592, 0xF9DC, 0xFA29, 0x973B, 0x974D,
    0x9751, 0xFA2A, 0xFA2B, 0xFA2C, 0x999E, 0x9AD9, 0x9B72, 0xFA2D, 0x9ED1,
]

IBM_IDEOGRAPH_SJIS = [
    0xFA62, 0xFA6A, 0xFA7C, 0xFA83, 0xFA8A, 0xFA8B, 0xFA90, 0xFA92, 0xFA96,
    0xFA9B, 0xFA9C, 0xFA9D, 0xFAAA, 0xFAAE, 0xFAB0, 0xFAB1, 0xFABA, 0xFABD,
    0xFAC1, 0xFACD, 0xFAD0, 0xFAD5, 0xFAD8, 0xFAE0, 0xFAE5, 0xFAE8, 0xFAEA,
    0xFAEE, 0xFAF2, 0xFB43, 0xFB44, 0xFB50, 0xFB58, 0xFB5E, 0xFB6E, 0xFB70,
    0xFB72, 0xFB75, 0xFB7C, 0xFB7D, 0xFB7E, 0xFB80, 0xFB82, 0xFB85, 0xFB86,
    0xFB89, 0xFB8D, 0xFB8E, 0xFB92, 0xFB94, 0xFB9D, 0xFB9E, 0xFB9F, 0xFBA0,
    0xFBA1, 0xFBA9, 0xFBAC, 0xFBAE, 0xFBB0, 0xFBB1, 0xFBB3, 0xFBB4, 0xFBB6,
    0xFBB7, 0xFBB8, 0xFBD3, 0xFBDA, 0xFBE8, 0xFBE9, 0xFBEA, 0xFBEE, 0xFBF0,
    0xFBF2, 0xFBF6, 0xFBF7, 0xFBF9, 0xFBFA, 0xFBFC, 0xFC42, 0xFC49, 0xFC4B,
]

# Code point -> euc16 for the characters on which mappings differ.
CONTESTED = {
    0x005C: 0x005C, 0x00A5: 0x005C, 0x007E: 0x007E, 0x203E: 0x007E,
    0xFF3C: 0xA1C0, 0x301C: 0xA1C1, 0xFF5E: 0xA237, 0x2016: 0xA1C2,
    0x2225: 0xA1C2, 0x2015: 0xA1BD, 0x2014: NO_MAP, 0x2212: 0xA1DD,
    0xFF0D: 0xA1DD, 0x00A2: 0xA1F1, 0xFFE0: 0xA1F1, 0x00A3: 0xA1F2,
    0xFFE1: 0xA1F2, 0x00AC: 0xA2CC, 0xFFE2: 0xA2CC, 0xFFE3: 0xA1B1,
    0xFFE5: 0xA1EF, 0x00A6: 0xA243, 0xFFE4: 0xA243, 0x00AF: 0xA234,
    0x2116: 0xA271, 0x2121: 0xADE4, 0x3231: 0xADEA,
    **{0x2160 + k: 0xADB5 + k for k in range(10)},
    **{0x2170 + k: 0xF373 + k for k in range(10)},
}

# Second sources of JIS X 0208 codes added to the published mapping.
JIS208_SECOND = {0x2225: 0x2142, 0xFF0D: 0x215D, 0xFFE0: 0x2171,
                 0xFFE1: 0x2172, 0xFFE2: 0x224C}

JIS208_ROWS = set(range(1, 9)) | set(range(16, 85))
JIS212_ROWS = {2, 6, 7, 9, 10, 11} | set(range(16, 78))


class Table:
    def __init__(self):
        self.map = [NO_MAP] * 0x10000
        self.cls = {}  # class name -> number of code points

    def put(self, u, e, cls):
        check(0 <= u <= 0xFFFF, f"U+{u:X} outside the BMP")
        check(self.map[u] == NO_MAP,
              f"U+{u:04X} mapped twice (0x{self.map[u]:04X}, 0x{e:04X})")
        check(e != NO_MAP, f"U+{u:04X}: 0xFFFF is no code")
        self.map[u] = e
        self.cls[cls] = self.cls.get(cls, 0) + 1


def build_sjtoibmext(table, j208_cps):
    """sjtoibmext from cp932 and the table built by rules 1 to 6."""
    entries = []
    ibm_next = [0x7373 + k for k in range(12)] + [0x7421 + k for k in range(94)]
    ibm_cps = []  # (code point, IBM-area code), in Shift_JIS order
    ideograph_pos = []
    counts = {"empty": 0, "jis212": 0, "ibm": 0}
    for i in range(576):
        sj = sj_index_to_code(i)
        u = decode(bytes([sj >> 8, sj & 0xFF]), "cp932")
        e = table.map[u] if u is not None else NO_MAP
        if u is None or u in j208_cps:
            entries.append(NO_MAP)
            counts["empty"] += 1
        elif e & 0x8080 == 0x8000 and (e >> 8) < 0xF3 and u != 0x2116:
            entries.append(e | 0x0080)
            counts["jis212"] += 1
        else:
            check(ibm_next, "more IBM characters than IBM-area codes")
            code = ibm_next.pop(0)
            entries.append(code | 0x8080)
            ibm_cps.append((u, code))
            counts["ibm"] += 1
            if code >= 0x742E:
                ideograph_pos.append(sj)
    check(counts == {"empty": 190, "jis212": 280, "ibm": 106},
          f"sjtoibmext split {counts}")
    check(ideograph_pos == IBM_IDEOGRAPH_SJIS, "IBM ideograph positions")
    empties = [sj_index_to_code(i) for i in range(576) if entries[i] == NO_MAP]
    expected = ([0xFA54, 0xFA5B, 0xFA7F, 0xFAFD, 0xFAFE, 0xFAFF, 0xFB7F,
                 0xFBFD, 0xFBFE, 0xFBFF]
                + [0xFC00 | t for t in range(0x4C, 0x100)])
    check(sorted(empties) == sorted(expected), "sjtoibmext empty positions")
    check(entries[sj_index_to_code_inv(0xFA55)] == 0xA2C3, "0xFA55 entry")
    check(entries[sj_index_to_code_inv(0xFA59)] == 0xF4AC, "numero sign")
    masked = [x & 0x7F7F for x in entries if x != NO_MAP]
    check(len(set(masked)) == len(masked), "sjtoibmext holds a duplicate")
    return entries, ibm_cps


def sj_index_to_code_inv(sj):
    lead, trail = sj >> 8, sj & 0xFF
    return (lead - 0xFA) * 192 + trail - 0x40


def build_table():
    j208, j212 = python_jis()
    compare_sources("JIS X 0208", j208, tcl_enc("jis0208.enc"))
    compare_sources("JIS X 0212", j212, tcl_enc("jis0212.enc"))
    check(len(j208) == 6879 and {(k >> 8) - 0x20 for k in j208} == JIS208_ROWS,
          "JIS X 0208 coverage")
    check(len(j212) == 6067 and {(k >> 8) - 0x20 for k in j212} == JIS212_ROWS,
          "JIS X 0212 coverage")
    check(j208[0x2140] == 0xFF3C, "JIS X 0208 0x2140 source")
    # Rule 6: the JIS X 0212 tilde is reached from the fullwidth tilde.
    check(j212[0x2237] == 0x007E, "JIS X 0212 0x2237 source")
    j212[0x2237] = 0xFF5E

    t = Table()
    for u in range(0x80):                                    # rule 1
        t.put(u, u, "ascii")
    t.put(0x00A5, 0x005C, "roman")                           # rule 2
    t.put(0x203E, 0x007E, "roman")
    for u in range(0xFF61, 0xFFA0):                          # rule 3
        t.put(u, u - 0xFEC0, "kana")
    for code, u in sorted(j208.items()):                     # rule 4
        t.put(u, code | 0x8080, "jis208")
    for u, code in sorted(JIS208_SECOND.items()):
        t.put(u, code | 0x8080, "jis208")
    j208_cps = set(j208.values()) | set(JIS208_SECOND)

    # Rule 5: the characters at cp932 lead byte 0x87 (row 13) that are not
    # JIS X 0208 characters already and are not the numero sign.
    nec = []
    for trail in range(0x40, 0x9F):
        if trail == 0x7F:
            continue
        u = decode(bytes([0x87, trail]), "cp932")
        if u is None or u in j208_cps or u == 0x2116:
            continue
        nec.append((0x2D00 | sjtojis2(trail), u))
    check(nec == NEC_ROW13, "NEC row 13 characters differ from cp932")
    for code, u in nec:
        t.put(u, code | 0x8080, "nec")

    for code, u in sorted(j212.items()):                     # rule 6
        t.put(u, code | 0x8000, "jis212")
    t.put(0xFFE4, 0xA243, "jis212")

    sjtoibmext, ibm_cps = build_sjtoibmext(t, j208_cps)      # rule 7
    reached = []
    for u, code in ibm_cps:
        if t.map[u] == NO_MAP:
            t.put(u, code | 0x8000, "ibm")
            reached.append((u, code))
        else:
            check(u in (0x2116, 0x2121, 0x3231) or 0x2160 <= u <= 0x2169,
                  f"IBM character U+{u:04X} mapped elsewhere")
    expected = ([(0x2170 + k, 0x7373 + k) for k in range(10)]
                + [(0xFF07, 0x7429), (0xFF02, 0x742A)]
                + [(u, 0x742E + k) for k, u in enumerate(IBM_IDEOGRAPHS)])
    check(reached == expected, "IBM-area code points")

    for k in range(940):                                     # rule 8
        row, col = 0x75 + k // 94, 0x21 + k % 94
        t.put(0xE000 + k, ((row | 0x80) << 8) | col | 0x80, "udc208")
        t.put(0xE3AC + k, ((row | 0x80) << 8) | col, "udc212")

    for u, e in CONTESTED.items():
        check(t.map[u] == e, f"contested U+{u:04X}: 0x{t.map[u]:04X}")
    expected_cls = {"ascii": 128, "roman": 2, "kana": 63, "jis208": 6884,
                    "nec": 73, "udc208": 940, "jis212": 6068, "ibm": 93,
                    "udc212": 940}
    check(t.cls == expected_cls, f"class counts {t.cls}")
    mapped = [e for e in t.map if e != NO_MAP]
    check(len(mapped) == 15191, f"{len(mapped)} mapped code points")
    check(len(set(mapped)) == 15183, f"{len(set(mapped))} distinct codes")
    # 140 high bytes carry a block in the reference layout, 32 of them with
    # no mapping at all; the other 108 must be exactly the non-empty ones.
    layout = (set(range(0x00, 0x05)) | set(range(0x1E, 0x28)) | {0x29}
              | set(range(0x30, 0xA0)) | set(range(0xE0, 0xE8))
              | {0xF9, 0xFA, 0xFE, 0xFF})
    empty = ({0x1E, 0x1F, 0x27, 0x29, 0x31} | set(range(0x34, 0x4E))
             | {0xFE})
    check(len(layout) == 140 and len(empty) == 32, "block layout lists")
    blocks = {u >> 8 for u in range(0x10000) if t.map[u] != NO_MAP}
    check(blocks == layout - empty, f"{len(blocks)} non-empty blocks")
    return t.map, sjtoibmext, j208


def check_pck_results(table, sjtoibmext):
    """Run the euc16 -> PCK class rules over the table and check the counts."""
    rev = {}
    for i, x in enumerate(sjtoibmext):
        rev.setdefault(x & 0x7F7F, sj_index_to_code(i))
    counts = {}
    largest = 0
    sj_of = {}  # code point -> the PCK code the forward module writes
    for u, e in enumerate(table):
        if e == NO_MAP:
            continue
        r, c = (e >> 8) & 0x7F, e & 0x7F
        cls = e & 0x8080
        if cls == 0x0000:
            kind, w = "ascii", e & 0xFF
        elif cls == 0x0080:
            kind, w = "kana", e & 0xFF
        elif cls == 0x8080:
            kind = "jis208"
            w = sjis2_to_pckwchar(jis_to_sjis(r, c))
        elif e == 0xA271:
            kind, w = "numero", sjis2_to_pckwchar(0x8782)
        elif r < 0x75:
            sj = rev.get(e & 0x7F7F)
            kind = "ibm" if sj else "none"
            w = sjis2_to_pckwchar(sj) if sj else 0
        else:
            kind = "udc212"
            w = sjis2_to_pckwchar(jis_to_sjis(r, c, jis212tosj1))
        check(w != 0xFFFFFFFF, f"euc16 0x{e:04X} gives no pckwchar")
        largest = max(largest, w)
        counts[kind] = counts.get(kind, 0) + 1
        if kind != "none":
            sj_of[u] = pckwchar_to_sjis(w)
    expected = {"ascii": 130, "kana": 63, "jis208": 7897, "udc212": 940,
                "ibm": 374, "numero": 1, "none": 5786}
    check(counts == expected, f"PCK class counts {counts}")
    check(largest == 0x3BC8, f"largest pckwchar 0x{largest:X}")
    return sj_of


# --- The Shift_JIS -> Unicode table (wchar_t-PCK to UTF-8) -------------------

# Code points that share a PCK code with another one in the forward table
# (rules 2, 4 and 6 add them); the other source is the JIS character, and
# the code decodes to that.
SECOND_SOURCES = {0x00A5, 0x203E, 0xFFE4} | set(JIS208_SECOND)
PICKS = {0x5C: 0x005C, 0x7E: 0x007E, 0x8161: 0x2016, 0x817C: 0x2212,
         0x8191: 0x00A2, 0x8192: 0x00A3, 0x81CA: 0x00AC, 0xFA55: 0x00A6}


def legal_pck_codes():
    """Every PCK code that the wide-character reader accepts."""
    codes = list(range(0x80)) + list(range(0xA1, 0xE0))
    for lead in pck_arith.lead_bytes():
        codes += [(lead << 8) | t for t in range(0x40, 0xFD) if t != 0x7F]
    return codes


def build_decode(sj_of):
    """pckwchar -> code point up to the last pckwchar; NO_MAP for the rest.

    A code the forward module writes decodes to its one source, or to the
    JIS character when it has two; a code it never writes but that cp932
    reads as a character decodes like the code the forward module gives that
    character, so the text reads the same; any other code has no mapping.
    """
    sources = {}
    for u, sj in sj_of.items():
        sources.setdefault(sj, []).append(u)
    decode_of = {}
    picks = {}
    for sj, us in sources.items():
        if len(us) == 1:
            decode_of[sj] = us[0]
            continue
        jis = [u for u in us if u not in SECOND_SOURCES]
        check(len(us) == 2 and len(jis) == 1,
              f"0x{sj:04X} has the sources {[hex(u) for u in us]}")
        decode_of[sj] = picks[sj] = jis[0]
    check(len(sources) == 9397, f"{len(sources)} codes written by the forward "
          "module")
    check(picks == PICKS, f"two-source codes {picks}")

    codes = legal_pck_codes()
    check(len(codes) == 11471, f"{len(codes)} legal PCK codes")
    aliases = {}
    unmapped = 0
    for sj in codes:
        if sj in decode_of:
            continue
        raw = bytes([sj]) if sj <= 0xFF else bytes([sj >> 8, sj & 0xFF])
        u = decode(raw, "cp932")
        if u is None:
            unmapped += 1
            continue
        check(u in sj_of, f"cp932 0x{sj:04X} U+{u:04X} has no forward code")
        aliases[sj] = decode_of[sj_of[u]]
    check(len(aliases) == 398, f"{len(aliases)} aliases")
    check(unmapped == 1676, f"{unmapped} legal codes without mapping")
    for sj, u in [(0xED40, 0x7E8A), (0xFA5C, 0x7E8A), (0xFA54, 0x00AC),
                  (0x8790, 0x2252), (0x81E0, 0x2252)]:
        check({**decode_of, **aliases}.get(sj) == u, f"0x{sj:04X} decode")
    check(all(0xED40 <= sj <= 0xEEFC for sj in aliases
              if 0xED <= sj >> 8 <= 0xEE), "NEC-selected block")
    decode_of.update(aliases)
    check(len(decode_of) == 9795, f"{len(decode_of)} codes decode")
    # U+FFFD is what the module writes, and counts, for no mapping.
    check(0xFFFD not in decode_of.values() and NO_MAP not in decode_of.values(),
          "a code decodes to U+FFFD or U+FFFF")
    # The module writes the table's values as UTF-8 without a test.
    check(not any(0xD800 <= u <= 0xDFFF for u in decode_of.values()),
          "a code decodes to a surrogate")

    flat = [NO_MAP] * (pck_arith.pckwchar_last() + 1)
    for sj, u in decode_of.items():
        flat[sjis2_to_pckwchar(sj) if sj > 0xFF else sj] = u
    return flat


# --- The euc16 -> Unicode table (wchar_t-eucJP to UTF-8) ---------------------

# euc16 codes with two sources in the forward table decode to the JIS
# source's character.
EUC_PICKS = {0x005C: 0x005C, 0x007E: 0x007E, 0xA1C2: 0x2016, 0xA1DD: 0x2212,
             0xA1F1: 0x00A2, 0xA1F2: 0x00A3, 0xA2CC: 0x00AC, 0xA243: 0x00A6}


def legal_euc16_codes():
    """Every euc16 code that the EUC wide-character reader gives."""
    codes = list(range(0x80))                                 # code set 0
    codes += [0x1000 + b for b in range(0x80, 0x100)]         # single bytes
    codes += list(range(0xA1, 0xFF))                          # code set 2
    for b in range(0x21, 0x7F):
        for c in range(0x21, 0x7F):
            codes.append(((b + 0x80) << 8) + c + 0x80)         # code set 1
            codes.append(((b + 0x80) << 8) + c)                # code set 3
    return codes


def build_euc_decode(table):
    """euc16 -> code point as a 64K list; NO_MAP for no mapping.

    The inverse of the forward table: a code with one source decodes to it,
    a code with two to the JIS source. Every other code, among them the
    single bytes 0x80 to 0xFF (0x1080 to 0x10FF) and the code-set-2 codes
    above the half-width katakana (0xE0 to 0xFE), has no mapping.
    """
    sources = {}
    for u, e in enumerate(table):
        if e != NO_MAP:
            sources.setdefault(e, []).append(u)
    flat = [NO_MAP] * 0x10000
    picks = {}
    for e, us in sources.items():
        if len(us) == 1:
            flat[e] = us[0]
            continue
        jis = [u for u in us if u not in SECOND_SOURCES]
        check(len(us) == 2 and len(jis) == 1,
              f"euc16 0x{e:04X} has the sources {[hex(u) for u in us]}")
        flat[e] = picks[e] = jis[0]
    check(picks == EUC_PICKS, f"two-source euc16 codes {picks}")
    decoded = [e for e in range(0x10000) if flat[e] != NO_MAP]
    check(len(decoded) == 15183, f"{len(decoded)} euc16 codes decode")
    legal = legal_euc16_codes()
    check(len(legal) == len(set(legal)) == 18022,
          f"{len(legal)} legal euc16 codes")
    check(set(decoded) <= set(legal), "a decoded code the reader never gives")
    check(len(legal) - len(decoded) == 2839,
          f"{len(legal) - len(decoded)} legal euc16 codes without mapping")
    check(all(flat[e] == NO_MAP for e in range(0x1080, 0x1100))
          and all(flat[e] == NO_MAP for e in range(0xE0, 0xFF)),
          "single bytes 0x80-0xFF or code set 2 above 0xDF decode")
    # Every decoded character converts back to its code.
    check(all(table[flat[e]] == e for e in decoded), "round trip")
    check(0xFFFD not in (flat[e] for e in decoded), "a code decodes to U+FFFD")
    return flat


def build_halfkana(j208):
    inv = {u: code for code, u in j208.items()}
    s, e, j = [], [], []
    for b in range(0xA1, 0xE0):
        if b == 0xDE:
            u = 0x309B
        elif b == 0xDF:
            u = 0x309C
        else:
            tag, hexcp = unicodedata.decomposition(chr(b + 0xFEC0)).split()
            check(tag == "<narrow>", f"half-width 0x{b:02X}: {tag}")
            u = int(hexcp, 16)
        code = inv[u]
        r, c = code >> 8, code & 0xFF
        j.append(code)
        e.append(code | 0x8080)
        s.append(jis_to_sjis(r, c))
    for b, sj, eu, jis in [(0xA1, 0x8142, 0xA1A3, 0x2123),
                           (0xA6, 0x8392, 0xA5F2, 0x2572),
                           (0xB0, 0x815B, 0xA1BC, 0x213C),
                           (0xDE, 0x814A, 0xA1AB, 0x212B),
                           (0xDF, 0x814B, 0xA1AC, 0x212C)]:
        k = b - 0xA1
        check((s[k], e[k], j[k]) == (sj, eu, jis), f"half-width 0x{b:02X}")
    return s, e, j


# --- Output ------------------------------------------------------------------


def header_start(guard, what):
    return [
        f"// Generated by tools/gen_tables.py; do not edit. Regenerate with:",
        f"//   {COMMAND}",
        f"// {what}",
        f"#ifndef {guard}",
        f"#define {guard}",
        "",
        "#include <cstdint>",
        "",
        "namespace vok::tables {",
        "",
        "// clang-format off",
        "",
    ]


def header_end(guard):
    return ["", "// clang-format on", "", "}  // namespace vok::tables", "", f"#endif  // {guard}", ""]


def rows_of(values, per_line, label):
    out = []
    for k in range(0, len(values), per_line):
        cells = ", ".join(f"0x{v:04X}" for v in values[k:k + per_line])
        out.append(f"    /* {label(k)} */ {cells},")
    return out


def write_two_level(guard, what, prefix, table, label):
    """A 256-entry index of 256-entry blocks; high bytes without any entry
    share the all-0xFFFF block PREFIXblock_none."""
    out = header_start(guard, what)
    out.append(f"inline constexpr uint16_t {prefix}block_none[256] = {{")
    out += rows_of([NO_MAP] * 256, 8, lambda k: f"0x{k:02X}")
    out.append("};")
    out.append("")
    present = []
    for hi in range(256):
        block = table[hi << 8:(hi + 1) << 8]
        if all(v == NO_MAP for v in block):
            continue
        present.append(hi)
        out.append(f"// {label(hi << 8)}")
        out.append(f"inline constexpr uint16_t {prefix}block_{hi:02X}[256] = {{")
        out += rows_of(block, 8, lambda k, hi=hi: label((hi << 8) + k))
        out.append("};")
        out.append("")
    out.append(f"inline constexpr const uint16_t *{prefix}index[256] = {{")
    for hi in range(256):
        ref = (f"{prefix}block_{hi:02X}" if hi in present
               else f"{prefix}block_none")
        out.append(f"    /* {label(hi << 8)} */ {ref},")
    out.append("};")
    out += header_end(guard)
    return "\n".join(out)


def write_ucs2_table(table):
    return write_two_level(
        "VOK_TABLES_UCS2_TO_EUC16_TABLE_H",
        "Unicode (BMP) -> euc16, indexed by the high and the low byte of "
        "the code\n// point; 0xFFFF means no mapping. High bytes without any "
        "mapping share the\n// all-0xFFFF block _vok_tbl_ucs2_to_euc16_block_none"
        " instead of a null index\n// entry, so the lookup needs no null test "
        "(which GCC cannot fold in constant\n// expressions when null checks "
        "are kept, as under -fsanitize=null).",
        "_vok_tbl_ucs2_to_euc16_", table, lambda v: f"U+{v:04X}")


def write_ibmext_kana(sjtoibmext, s, e, j):
    guard = "VOK_TABLES_IBMEXT_KANA_TABLES_H"
    out = header_start(
        guard, "IBM extension block (Shift_JIS 0xFA40 to 0xFCFF) -> JIS X 0212 "
        "code in 0x8080\n// form, or 0xFFFF; and the half-width katakana -> "
        "full-width tables.")
    out.append("// Entry i is Shift_JIS 0xFA40 + i + 64 * (i / 192).")
    out.append("inline constexpr uint16_t sjtoibmext[576] = {")
    for run in range(3):
        part = sjtoibmext[run * 192:(run + 1) * 192]
        out += rows_of(part, 8,
                       lambda k, run=run: f"0x{0xFA40 + run * 256 + k:04X}")
    out.append("};")
    for name, vals, what in [
            ("halfkana2zenkakus", s, "Shift_JIS"),
            ("halfkana2zenkakue", e, "EUC"),
            ("halfkana2zenkakuj", j, "JIS")]:
        out.append("")
        out.append(f"// Half-width katakana byte 0xA1 + i -> full-width "
                   f"{what} code.")
        out.append(f"inline constexpr uint16_t {name}[63] = {{")
        out += rows_of(vals, 8, lambda k: f"0x{0xA1 + k:02X}")
        out.append("};")
    out += header_end(guard)
    return "\n".join(out)


def write_decode_table(flat):
    guard = "VOK_TABLES_PCKWCHAR_TO_UCS2_TABLE_H"
    out = header_start(
        guard, "pckwchar -> Unicode (BMP) for the wchar_t-PCK to UTF-8 module, "
        f"indexed by the\n// pckwchar value 0x0000 to 0x{len(flat) - 1:04X}; "
        "0xFFFF means no "
        "mapping (and marks the\n// values that are not legal PCK codes, "
        "which the reader never passes on).")
    out.append(f"inline constexpr uint16_t pckwchar_to_ucs2[0x{len(flat):04X}] = {{")
    out += rows_of(flat, 8, lambda k: f"0x{k:04X}")
    out.append("};")
    out += header_end(guard)
    return "\n".join(out)


def write_euc_decode_table(flat):
    return write_two_level(
        "VOK_TABLES_EUC16_TO_UCS2_TABLE_H",
        "euc16 -> Unicode (BMP) for the wchar_t-eucJP to UTF-8 module, "
        "indexed by the\n// high and the low byte of the euc16 code; 0xFFFF "
        "means no mapping. High\n// bytes without any mapping share the "
        "all-0xFFFF block, so the lookup needs\n// no null test.",
        "euc16_to_ucs2_", flat, lambda v: f"0x{v:04X}")


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(f"usage: {COMMAND.replace('src/tables', 'OUTDIR')}\n")
        return 2
    outdir = argv[1]
    try:
        pck_arith.check_jis_tables()
        table, sjtoibmext, j208 = build_table()
        sj_of = check_pck_results(table, sjtoibmext)
        s, e, j = build_halfkana(j208)
        decode_flat = build_decode(sj_of)
        euc_decode = build_euc_decode(table)
    except (GenError, pck_arith.ArithError) as err:
        sys.stderr.write(f"gen_tables.py: {err}\n")
        return 1
    files = {
        "ucs2_to_euc16_table.h": write_ucs2_table(table),
        "ibmext_kana_tables.h": write_ibmext_kana(sjtoibmext, s, e, j),
        "pckwchar_to_ucs2_table.h": write_decode_table(decode_flat),
        "euc16_to_ucs2_table.h": write_euc_decode_table(euc_decode),
    }
    os.makedirs(outdir, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(outdir, name), "w", encoding="ascii",
                  newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
