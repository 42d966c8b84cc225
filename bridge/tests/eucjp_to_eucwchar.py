"""EUC-JP bytes on standard input to eucwchar units on standard output, four
bytes each, least significant first: a byte below 0x80 and the C1 controls
other than 0x8E and 0x8F are code set 0, the byte itself; 0x8E
and one byte code set 2; 0x8F and two bytes code set 3; two bytes from 0xA1
up code set 1."""
import struct
import sys

d = sys.stdin.buffer.read()
out, i = [], 0
while i < len(d):
    b = d[i]
    if b < 0x80 or (b <= 0x9F and b not in (0x8E, 0x8F)):
        out.append(b); i += 1
    elif b == 0x8E:
        out.append(0x10000000 | (d[i + 1] & 0x7F)); i += 2
    elif b == 0x8F:
        out.append(0x20000000 | (d[i + 1] & 0x7F) << 7 | (d[i + 2] & 0x7F)); i += 3
    else:
        out.append(0x30000000 | (b & 0x7F) << 7 | (d[i + 1] & 0x7F)); i += 2
sys.stdout.buffer.write(struct.pack("<%dI" % len(out), *out))
