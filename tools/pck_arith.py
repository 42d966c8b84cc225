"""The JIS <-> Shift_JIS and pckwchar arithmetic, for the table generator.

Neither is restated here as numbers of its own:

- The pckwchar packing (the offsets and bounds of the two runs of two-byte
  Shift_JIS codes, and the last pckwchar) is read from
  include/vok_pckwchar.h, which owns it.
- The JIS row and column arithmetic is that of src/tables/jis_tables.h,
  written as the same table lookups (an index of row or column byte, 0xFF
  where no valid code leads). check_jis_tables() tests it against every
  value that header pins with a static_assert, so a change on either side
  that the other does not follow stops the generator.

Raises ArithError when a header lacks what is read from it.
"""

import functools
import os
import re

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PCKWCHAR_HEADER = os.path.join(ROOT, "include", "vok_pckwchar.h")
JIS_TABLES_HEADER = os.path.join(ROOT, "src", "tables", "jis_tables.h")

NONE = 0xFFFFFFFF  # no pckwchar


class ArithError(Exception):
    pass


# --- pckwchar (include/vok_pckwchar.h) ---------------------------------------

PCK_NAMES = ("VOK_PCK_LOW_OFFSET", "VOK_PCK_HIGH_OFFSET", "VOK_PCK_LOW_FIRST",
             "VOK_PCK_LOW_LAST", "VOK_PCK_HIGH_FIRST", "VOK_PCK_HIGH_LAST",
             "VOK_PCKWCHAR_TWO_BYTE_FIRST", "VOK_PCKWCHAR_LOW_LAST",
             "VOK_PCKWCHAR_LAST")


@functools.lru_cache(maxsize=None)
def pck():
    """The constants of include/vok_pckwchar.h, by name."""
    with open(PCKWCHAR_HEADER, encoding="ascii") as f:
        found = {name: int(value, 16) for name, value in re.findall(
            r"#define (VOK_PCK\w*) (0x[0-9A-F]+)u", f.read())}
    missing = [n for n in PCK_NAMES if n not in found]
    if missing:
        raise ArithError(f"{PCKWCHAR_HEADER}: {', '.join(missing)} not found")
    return found


def pckwchar_last():
    return pck()["VOK_PCKWCHAR_LAST"]


def lead_bytes():
    """The lead bytes of both runs of two-byte codes, in order."""
    p = pck()
    return (list(range(p["VOK_PCK_LOW_FIRST"] >> 8,
                       (p["VOK_PCK_LOW_LAST"] >> 8) + 1))
            + list(range(p["VOK_PCK_HIGH_FIRST"] >> 8,
                         (p["VOK_PCK_HIGH_LAST"] >> 8) + 1)))


def sjis2_to_pckwchar(code):
    """vok_sjis2_to_pckwchar: a two-byte code's pckwchar, NONE outside."""
    p = pck()
    if p["VOK_PCK_LOW_FIRST"] <= code <= p["VOK_PCK_LOW_LAST"]:
        return code - p["VOK_PCK_LOW_OFFSET"]
    if p["VOK_PCK_HIGH_FIRST"] <= code <= p["VOK_PCK_HIGH_LAST"]:
        return code - p["VOK_PCK_HIGH_OFFSET"]
    return NONE


def pckwchar_to_sjis(w):
    """vok_pckwchar_to_sjis: a pckwchar's Shift_JIS code, NONE above."""
    p = pck()
    if w < p["VOK_PCKWCHAR_TWO_BYTE_FIRST"]:
        return w
    if w <= p["VOK_PCKWCHAR_LOW_LAST"]:
        return w + p["VOK_PCK_LOW_OFFSET"]
    if w <= p["VOK_PCKWCHAR_LAST"]:
        return w + p["VOK_PCK_HIGH_OFFSET"]
    return NONE


# --- JIS <-> Shift_JIS (src/tables/jis_tables.h) -----------------------------


def jis208tosj1(row):
    """JIS X 0208 row byte -> lead byte (user-defined rows 0x75-0x7E too)."""
    if 0x21 <= row <= 0x5E:
        return ((row + 1) >> 1) + 0x70
    if 0x5F <= row <= 0x74:
        return ((row + 1) >> 1) + 0xB0
    if 0x75 <= row <= 0x7E:
        return ((row + 1) >> 1) + 0xB5
    return 0xFF


def jis212tosj1(row):
    """JIS X 0212 row byte -> lead byte, user-defined rows 0x75-0x7E only."""
    return ((row + 1) >> 1) + 0xBA if 0x75 <= row <= 0x7E else 0xFF


def jistosj2_at(i):
    """Column byte -> trail byte; i is the column, plus 0x80 for an even
    row."""
    c = i & 0x7F
    if not 0x21 <= c <= 0x7E:
        return 0xFF
    if i & 0x80:
        return c + 0x7E
    return c + 0x1F if c <= 0x5F else c + 0x20


def jistosj2(row, col):
    return jistosj2_at(col if row & 1 else col + 0x80)


def sjtojis2(trail):
    """Trail byte -> column byte."""
    if 0x40 <= trail <= 0x7E:
        return trail - 0x1F
    if 0x80 <= trail <= 0x9E:
        return trail - 0x20
    if 0x9F <= trail <= 0xFC:
        return trail - 0x7E
    return 0xFF


def jis_to_sjis(row, col, lead_of=jis208tosj1):
    """The two-byte Shift_JIS code of a JIS row and column."""
    return (lead_of(row) << 8) | jistosj2(row, col)


def check_jis_tables():
    """Every value jis_tables.h pins with a static_assert, here too."""
    with open(JIS_TABLES_HEADER, encoding="ascii") as f:
        text = f.read()
    asserts = " ".join(re.findall(r"static_assert\(([^;]*)\);", text))
    pinned = re.findall(r"(jis208tosj1|jis212tosj1|jistosj2)\[(0x[0-9A-F]+)\]"
                        r" == (0x[0-9A-F]+)", asserts)
    if not pinned:
        raise ArithError(f"{JIS_TABLES_HEADER}: no pinned values found")
    fns = {"jis208tosj1": jis208tosj1, "jis212tosj1": jis212tosj1,
           "jistosj2": jistosj2_at}
    for name, index, value in pinned:
        got = fns[name](int(index, 16))
        if got != int(value, 16):
            raise ArithError(f"{name}[{index}] is 0x{got:02X} here, {value} in "
                             f"{JIS_TABLES_HEADER}")
    return len(pinned)
