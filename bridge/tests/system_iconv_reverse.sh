#!/usr/bin/env bash
# The system's iconv command from WCHAR_T-PCK through the bridge (GCONV_PATH
# set by the caller), against the module called directly, glibc's own
# steps to other encodings, the forward bridge and the project's converter.
#
#   system_iconv_reverse.sh ICONV PROBE REVERSE_PROBE SAMPLES WORKDIR [ICVCONV]
#
# PROBE is the forward probe (for its text generator), REVERSE_PROBE runs
# the wchar_t-PCK to UTF-8 module directly.
set -u
ICONV=$1 PROBE=$2 RPROBE=$3 SAMPLES=$4 WORK=$5 ICVCONV=${6:-}
mkdir -p "$WORK" && cd "$WORK" || exit 2

iconv_cmd() { LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} "$ICONV" "$@"; }

fail=0
ok() { printf 'ok    %s\n' "$1"; }
bad() { printf 'FAIL  %s\n' "$1"; fail=1; }
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' '; }

# Real Japanese text through both bridges: the forward bridge writes it as
# PCK wide characters ('?' for what has no PCK code), the reverse one reads
# it back.
"$PROBE" gen 1500000 >big.txt || exit 2
iconv_cmd -f UTF-8 -t WCHAR_T-PCK//TRANSLIT big.txt >big.pck || bad "forward"
iconv_cmd -f WCHAR_T-PCK -t UTF-8 big.pck >big.back 2>big.err
rc=$?
"$RPROBE" direct <big.pck >big.ref
if [ $rc -ne 0 ]; then
  bad "large text: iconv exit $rc: $(cat big.err)"
elif ! cmp -s big.back big.ref; then
  bad "large text: differs from the module"
else
  ok "large text, as the module reads it ($(stat -c %s big.back) bytes)"
fi

# The text comes back equal except where the forward module wrote '?' and
# for the characters that share a PCK code with another one.
python3 - big.txt big.pck big.back <<'PY' && ok "round trip" || bad "round trip"
import struct, sys
text = open(sys.argv[1], encoding="utf-8").read()
units = struct.unpack("<%dI" % (len(open(sys.argv[2], "rb").read()) // 4),
                      open(sys.argv[2], "rb").read())
back = open(sys.argv[3], encoding="utf-8").read()
one_way = {0xA5: 0x5C, 0x203E: 0x7E, 0x2225: 0x2016, 0xFF0D: 0x2212,
           0xFFE0: 0xA2, 0xFFE1: 0xA3, 0xFFE2: 0xAC, 0xFFE4: 0xA6}
assert len(text) == len(units) == len(back), "lengths differ"
kept = lost = changed = 0
for t, u, b in zip(text, units, back):
    if t == b:
        kept += 1
    elif u == 0x3F and b == "?":
        lost += 1
    elif one_way.get(ord(t)) == ord(b):
        changed += 1
    else:
        sys.exit("U+%04X came back as U+%04X" % (ord(t), ord(b)))
print("  %d kept, %d without PCK code, %d one-way" % (kept, lost, changed))
assert kept and lost and changed
PY

# To encodings glibc knows, through its own steps after the bridge: the
# same as glibc's conversion of the module's UTF-8.
for target in UTF-16LE UTF-32BE EUC-JP SHIFT_JIS; do
  iconv_cmd -c -f WCHAR_T-PCK -t $target big.pck >to.out 2>/dev/null
  iconv_cmd -c -f UTF-8 -t $target big.ref >to.ref 2>/dev/null
  if cmp -s to.out to.ref && [ -s to.out ]; then
    ok "to $target ($(stat -c %s to.out) bytes)"
  else
    bad "to $target differs"
  fi
done

# The bundled sample reads back as its expected round trip, here and in
# the project's converter.
if [ -f "$SAMPLES/sample.pckwchar" ] && [ -f "$SAMPLES/sample.roundtrip.txt" ]; then
  iconv_cmd -f WCHAR_T-PCK -t UTF-8 "$SAMPLES/sample.pckwchar" >sample.out &&
    cmp -s sample.out "$SAMPLES/sample.roundtrip.txt" &&
    ok "bundled sample: expected round trip" ||
    bad "bundled sample: differs from sample.roundtrip.txt"
  if [ -n "$ICVCONV" ]; then
    "$ICVCONV" -f wchar_t-PCK -t UTF-8 "$SAMPLES/sample.pckwchar" >icvconv.out &&
      cmp -s sample.out icvconv.out && ok "bundled sample: icvconv agrees" ||
      bad "bundled sample: differs from icvconv"
  fi
fi

# The lower-case name and the spelling with '-'.
printf 'A\0\0\0\x60\x02\0\0' >name.pck
for name in wchar_t-PCK WCHAR-T-PCK; do
  [ "$(hex <(iconv_cmd -f $name -t UTF-8 name.pck))" = " 41 e3 81 82 " ] &&
    ok "from $name" || bad "from $name"
done

# Both bridges in one conversion (EUC wide characters to UTF-8, glibc's
# steps, on to PCK wide characters): each calls its own module.
printf 'A\0\0\0\x22\x12\0\x30' >both.eucw
[ "$(hex <(iconv_cmd -f WCHAR_T-EUCJP -t WCHAR_T-PCK both.eucw))" = \
  " 41 00 00 00 60 02 00 00 " ] &&
  ok "both bridges in one conversion" || bad "both bridges in one conversion"
# From PCK wide characters to themselves glibc takes the way through the
# PCK bytes, two steps of the bridge in a row: every code stays what it
# is, the alias 0xED40 too (through Unicode it would come back as 0xFA5C).
printf 'A\0\0\0\x60\x02\0\0\xbd\x2c\0\0' >both.pck
[ "$(hex <(iconv_cmd -f WCHAR_T-PCK -t WCHAR_T-PCK both.pck))" = \
  " 41 00 00 00 60 02 00 00 bd 2c 00 00 " ] &&
  ok "PCK to PCK through the bytes keeps the alias" ||
  bad "PCK to PCK through the bytes"
cmp -s <(iconv_cmd -f WCHAR_T-PCK -t WCHAR_T-PCK//TRANSLIT big.pck) big.pck &&
  ok "large text: PCK to PCK unchanged" || bad "large text: PCK to PCK changed"

# Errors at their position in the input, everything before converted:
# a code without a character (0x0500, Shift_JIS 0x8540), a value that is
# not a PCK character, a cut last unit.
fails() { # name bytes message expected-hex [flag]
  printf "$2" >err.pck
  iconv_cmd ${5:-} -f WCHAR_T-PCK -t UTF-8 err.pck >err.out 2>err.err
  local rc=$? out
  out=$(hex err.out)
  if [ $rc -eq 1 ] && grep -q "$3" err.err && [ "$out" = "$4" ]; then
    ok "$1"
  else
    bad "$1: exit $rc, '$(cat err.err)', output$out"
  fi
}
fails "no character" 'A\0\0\0\0\x05\0\0B\0\0\0' "position 4\$" " 41 "
fails "not a PCK character" 'A\0\0\0B\0\0\0\x80\0\0\0' "position 8\$" " 41 42 "
fails "cut last unit" 'A\0\0\0\x60\x02' "incomplete character" " 41 "
# -c drops both, and still reports the cut unit after a drop.
printf 'A\0\0\0\0\x05\0\0B\0\0\0\x80\0\0\0C\0\0\0' >drop.pck
out=$(hex <(iconv_cmd -c -f WCHAR_T-PCK -t UTF-8 drop.pck 2>/dev/null))
[ "$out" = " 41 42 43 " ] && ok "-c drops" || bad "-c drops: $out"
fails "-c, then a cut last unit" 'A\0\0\0\0\x05\0\0B\0\0\0\x60' \
  "incomplete character" " 41 42 " -c

# Both directions agree with the project's converter on the large text.
if [ -n "$ICVCONV" ]; then
  "$ICVCONV" -f wchar_t-PCK -t UTF-8 big.pck >icvconv.back &&
    cmp -s icvconv.back big.back && ok "large text: icvconv agrees" ||
    bad "large text: differs from icvconv"
fi

# xmllint opens both directions of the encoding it writes.
if command -v xmllint >/dev/null; then
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<a>A\xe3\x81\x82\xe2\x91\xa0</a>\n' >doc.xml
  if LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} xmllint --encode WCHAR_T-PCK doc.xml >doc.pck 2>xml.err &&
     iconv_cmd -f WCHAR_T-PCK -t UTF-8 doc.pck >doc.back &&
     [ "$(cat doc.back)" = "$(sed 's/encoding="UTF-8"/encoding="WCHAR_T-PCK"/' doc.xml)" ]; then
    ok "xmllint --encode WCHAR_T-PCK"
  else
    bad "xmllint --encode WCHAR_T-PCK: $(cat xml.err)"
  fi
else
  ok "xmllint not installed, skipped"
fi

exit $fail
