#!/usr/bin/env python3
"""Writes sample.pckwchar, the expected wchar_t-PCK output for sample.txt.

The values come from outside the project: each character of the sample
goes through the system's iconv(1) to CP932, and the Shift_JIS code is
turned into a PCK wide character by the usual arithmetic (single bytes
stay, 0x8140..0x9FFC minus 0x8040, 0xE040..0xFCFC minus 0xC083), stored as
four bytes, least significant first.

CP932 and PCK part ways on a few characters; those are pinned below with
the reason. Any other character that CP932 cannot encode stops the script,
so nothing lands in the expected file unchecked.

Usage: make_expected.py [sample.txt [sample.pckwchar]]
"""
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


def cp932(ch):
    r = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"],
                       input=ch.encode("utf-8"), capture_output=True)
    return r.stdout if r.returncode == 0 else None


def pckwchar(sjis):
    if len(sjis) == 1:
        return sjis[0]
    code = sjis[0] << 8 | sjis[1]
    if 0x8140 <= code <= 0x9FFC:
        return code - 0x8040
    if 0xE040 <= code <= 0xFCFC:
        return code - 0xC083
    raise ValueError("not a PCK two-byte code: %04X" % code)


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "sample.txt"
    dst = sys.argv[2] if len(sys.argv) > 2 else "sample.pckwchar"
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


if __name__ == "__main__":
    main()
