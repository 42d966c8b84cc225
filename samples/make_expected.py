#!/usr/bin/env python3
"""Writes the expected outputs for sample.txt:

  sample.pckwchar       its wchar_t-PCK form (UTF-32_TO_wchar_t-PCK)
  sample.roundtrip.txt  that form read back as UTF-8 (wchar_t-PCK_TO_UTF-8)

The values come from outside the project: each character of the sample
goes through the system's iconv(1) to CP932, and the Shift_JIS code is
turned into a PCK wide character by the arithmetic of
include/vok_pckwchar.h (single bytes stay, the two runs of two-byte codes
lose the offsets defined there), stored as four bytes, least significant
first.

CP932 and PCK part ways on a few characters; those are pinned below with
the reason. Any other character that CP932 cannot encode stops the script,
so nothing lands in the expected file unchecked. The round trip gives back
the text except for the pinned characters and the one-way ones below.

Usage: make_expected.py [sample.txt [sample.pckwchar [sample.roundtrip.txt]]]
"""
import os
import re
import struct
import subprocess
import sys

# Characters without a PCK code: PCK has no JIS X 0212 characters outside
# the IBM extension and user-defined rows, and nothing above U+FFFF.
NO_PCK_CODE = {
    "\u00e9": "JIS X 0212 only",
    "\uff5e": "JIS X 0212 tilde; CP932 puts it on the wave dash 0x8160",
    "\U0001f600": "above U+FFFF",
    "\U0002000b": "above U+FFFF",
}


# Characters that share their PCK code with another one, and read back as
# that other one, the JIS character of the code.
ONE_WAY = {
    "\u00a5": "\u005c", "\u203e": "\u007e", "\u2225": "\u2016",
    "\uff0d": "\u2212", "\uffe0": "\u00a2", "\uffe1": "\u00a3",
    "\uffe2": "\u00ac", "\uffe4": "\u00a6",
}


def offsets():
    """The two offsets of the two-byte runs, from the header that owns them."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                          "include", "vok_pckwchar.h")
    text = open(header, encoding="ascii").read()
    found = dict(re.findall(r"#define (VOK_PCK_(?:LOW|HIGH)_OFFSET) (0x[0-9A-F]+)u",
                            text))
    return int(found["VOK_PCK_LOW_OFFSET"], 16), int(found["VOK_PCK_HIGH_OFFSET"], 16)


LOW_OFFSET, HIGH_OFFSET = offsets()


def cp932(ch):
    r = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"],
                       input=ch.encode("utf-8"), capture_output=True)
    return r.stdout if r.returncode == 0 else None


def pckwchar(sjis):
    if len(sjis) == 1:
        return sjis[0]
    code = sjis[0] << 8 | sjis[1]
    if 0x8140 <= code <= 0x9FFC:
        return code - LOW_OFFSET
    if 0xE040 <= code <= 0xFCFC:
        return code - HIGH_OFFSET
    raise ValueError("not a PCK two-byte code: %04X" % code)


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "sample.txt"
    dst = sys.argv[2] if len(sys.argv) > 2 else "sample.pckwchar"
    back = sys.argv[3] if len(sys.argv) > 3 else "sample.roundtrip.txt"
    text = open(src, encoding="utf-8").read()
    cache = {}
    out = bytearray()
    for ch in text:
        if ch in NO_PCK_CODE:
            v = 0x3F
        else:
            if ch not in cache:
                sj = cp932(ch)
                if sj is None or len(sj) not in (1, 2):
                    sys.exit("U+%04X has no CP932 code and no pinned value"
                             % ord(ch))
                cache[ch] = pckwchar(sj)
            v = cache[ch]
        out += struct.pack("<I", v)
    open(dst, "wb").write(out)
    print("%s: %d characters, %d bytes" % (dst, len(text), len(out)))
    roundtrip = "".join("?" if ch in NO_PCK_CODE else ONE_WAY.get(ch, ch)
                        for ch in text)
    open(back, "w", encoding="utf-8", newline="").write(roundtrip)
    print("%s: %d characters" % (back, len(roundtrip)))


if __name__ == "__main__":
    main()
