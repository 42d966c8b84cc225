"""Writes, in the current folder, every code of the locales' byte forms,
each followed by a newline: all.pck (the 11471 PCK codes) with all.pckw,
their PCK wide characters by the family's arithmetic (a lead byte below
0xA0 less 0x8040, else less 0xC083; a single byte is its own value), and
all.euc (every EUC-JP character of code sets 0 to 3, the C1 controls
among the single bytes), whose wide characters eucjp_to_eucwchar.py
gives."""
import struct
singles = list(range(0x00, 0x80)) + list(range(0xA1, 0xE0))
leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
trails = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
pck, wide = bytearray(), []
def add(code, value):
    pck.extend(code + b"\n")
    wide.extend([value, 0x0A])
for b in singles:
    add(bytes([b]), b)
for l in leads:
    for t in trails:
        c = l << 8 | t
        add(bytes([l, t]), c - (0x8040 if l < 0xA0 else 0xC083))
open("all.pck", "wb").write(pck)
open("all.pckw", "wb").write(struct.pack("<%dI" % len(wide), *wide))
euc = bytearray()
for b in list(range(0x00, 0x80)) + [b for b in range(0x80, 0xA0) if b not in (0x8E, 0x8F)]:
    euc.extend(bytes([b]) + b"\n")
g = range(0xA1, 0xFF)
for a in g:
    for b in g:
        euc.extend(bytes([a, b]) + b"\n")
        euc.extend(bytes([0x8F, a, b]) + b"\n")
    euc.extend(bytes([0x8E, a]) + b"\n")
open("all.euc", "wb").write(euc)
