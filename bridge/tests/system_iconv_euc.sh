#!/usr/bin/env bash
# The system's iconv command from and to WCHAR_T-EUCJP through the bridge (GCONV_PATH
# set by the caller) on real Japanese text: glibc writes the text as EUC-JP,
# the bytes become EUC wide characters by the family's eucwchar rule, and
# the bridge must read them as glibc reads the EUC-JP bytes, also on to
# other encodings through glibc's own steps.
#
#   system_iconv_euc.sh ICONV PROBE EUC_PROBE WORKDIR [ICVCONV]
#
# PROBE is the forward probe (for its text generator), EUC_PROBE runs the
# wchar_t-eucJP to UTF-8 module directly.
set -u
ICONV=$1 PROBE=$2 EPROBE=$3 WORK=$4 ICVCONV=${5:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$WORK" && cd "$WORK" || exit 2

iconv_cmd() { LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} "$ICONV" "$@"; }

fail=0
ok() { printf 'ok    %s\n' "$1"; }
bad() { printf 'FAIL  %s\n' "$1"; fail=1; }
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' '; }

# EUC-JP bytes to eucwchar units by the family's rule.
to_eucwchar() { python3 "$here/eucjp_to_eucwchar.py"; }

# The text, as far as EUC-JP holds it (-c drops the rest), with all three
# multi-byte code sets in it.
"$PROBE" gen 1500000 >big.txt || exit 2
iconv_cmd -c -f UTF-8 -t EUC-JP big.txt >big.euc 2>/dev/null
to_eucwchar <big.euc >big.ew || exit 2
sets=$(python3 -c '
import struct, sys
d = open("big.ew", "rb").read()
tags = {u >> 28 for u in struct.unpack("<%dI" % (len(d) // 4), d)}
print(len(tags))')
[ "$sets" = 4 ] && ok "the text has units of code sets 0 to 3" ||
  bad "the text has units of $sets code sets"

iconv_cmd -f EUC-JP -t UTF-8 big.euc >big.ref
iconv_cmd -f WCHAR_T-EUCJP -t UTF-8 big.ew >big.back 2>big.err
rc=$?
if [ $rc -ne 0 ]; then
  bad "large text: iconv exit $rc: $(cat big.err)"
elif ! cmp -s big.back big.ref; then
  bad "large text: differs from glibc's EUC-JP reading"
else
  ok "large text, as glibc reads its EUC-JP ($(stat -c %s big.back) bytes)"
fi
"$EPROBE" direct <big.ew | cmp -s - big.back && ok "large text: as the module" ||
  bad "large text: differs from the module"

# On through glibc's own steps: UTF-16LE as glibc writes it from EUC-JP, and
# EUC-JP back to the very bytes glibc wrote.
iconv_cmd -f WCHAR_T-EUCJP -t UTF-16LE big.ew >to.out &&
  cmp -s to.out <(iconv_cmd -f EUC-JP -t UTF-16LE big.euc) &&
  ok "to UTF-16LE ($(stat -c %s to.out) bytes)" || bad "to UTF-16LE differs"
iconv_cmd -f WCHAR_T-EUCJP -t EUC-JP big.ew >to.out && cmp -s to.out big.euc &&
  ok "to EUC-JP: glibc's bytes again" || bad "to EUC-JP differs"

# The lower-case name and the spelling with '-'.
printf 'A\0\0\0\x22\x12\0\x30' >name.ew
for name in wchar_t-eucJP WCHAR-T-EUCJP; do
  [ "$(hex <(iconv_cmd -f $name -t UTF-8 name.ew))" = " 41 e3 81 82 " ] &&
    ok "from $name" || bad "from $name"
done

# Errors at their position in the input, everything before converted: a
# JIS X 0208 cell without a character (A2 AF), a single byte that is no
# EUC-JP character, a unit that is not an eucwchar (a byte field of 0), a
# cut last unit.
fails() { # name bytes message expected-hex [flag]
  printf "$2" >err.ew
  iconv_cmd ${5:-} -f WCHAR_T-EUCJP -t UTF-8 err.ew >err.out 2>err.err
  local rc=$? out
  out=$(hex err.out)
  if [ $rc -eq 1 ] && grep -q "$3" err.err && [ "$out" = "$4" ]; then
    ok "$1"
  else
    bad "$1: exit $rc, '$(cat err.err)', output$out"
  fi
}
fails "no character" 'A\0\0\0\x2f\x11\0\x30B\0\0\0' "position 4\$" " 41 "
fails "single byte 0x85" 'A\0\0\0B\0\0\0\x85\0\0\0' "position 8\$" " 41 42 "
fails "not an eucwchar" 'A\0\0\0B\0\0\0\0\x12\0\x30' "position 8\$" " 41 42 "
fails "cut last unit" 'A\0\0\0\x22\x12\0' "incomplete character" " 41 "
# -c drops them, and still reports the cut unit after a drop.
printf 'A\0\0\0\x2f\x11\0\x30B\0\0\0\0\x12\0\x30C\0\0\0' >drop.ew
out=$(hex <(iconv_cmd -c -f WCHAR_T-EUCJP -t UTF-8 drop.ew 2>/dev/null))
[ "$out" = " 41 42 43 " ] && ok "-c drops" || bad "-c drops: $out"
fails "-c, then a cut last unit" 'A\0\0\0\x2f\x11\0\x30B\0\0\0\x22' \
  "incomplete character" " 41 42 " -c

# The other way, INTERNAL -> WCHAR_T-EUCJP: the text as glibc reads its
# EUC-JP gives back exactly the eucwchar units made from those bytes.
iconv_cmd -f UTF-8 -t WCHAR_T-EUCJP big.ref >fwd.ew 2>fwd.err &&
  cmp -s fwd.ew big.ew && ok "to WCHAR_T-EUCJP: the units of glibc's bytes" ||
  bad "to WCHAR_T-EUCJP differs: $(cat fwd.err)"
# A character without EUC code (U+20AC) is an error at its position without
# a flag, '?' with //TRANSLIT, dropped with -c.
printf 'A\xe2\x82\xacB' >euro.txt
iconv_cmd -f UTF-8 -t WCHAR_T-EUCJP euro.txt >euro.out 2>euro.err
[ $? -eq 1 ] && grep -q "position 1\$" euro.err &&
  [ "$(hex euro.out)" = " 41 00 00 00 " ] && ok "no EUC code: an error" ||
  bad "no EUC code: '$(cat euro.err)', output$(hex euro.out)"
[ "$(hex <(iconv_cmd -f UTF-8 -t WCHAR_T-EUCJP//TRANSLIT euro.txt))" = \
  " 41 00 00 00 3f 00 00 00 42 00 00 00 " ] && ok "no EUC code, //TRANSLIT" ||
  bad "no EUC code, //TRANSLIT"
[ "$(hex <(iconv_cmd -c -f UTF-8 -t WCHAR_T-EUCJP euro.txt 2>/dev/null))" = \
  " 41 00 00 00 42 00 00 00 " ] && ok "no EUC code, -c" ||
  bad "no EUC code, -c"

# The project's converter agrees on the large text, both ways.
if [ -n "$ICVCONV" ]; then
  "$ICVCONV" -f wchar_t-eucJP -t UTF-8 big.ew >icvconv.back &&
    cmp -s icvconv.back big.back && ok "large text: icvconv agrees" ||
    bad "large text: differs from icvconv"
  "$ICVCONV" -f UTF-8 -t wchar_t-eucJP//TRANSLIT big.txt >icvconv.ew 2>/dev/null &&
    iconv_cmd -f UTF-8 -t WCHAR_T-EUCJP//TRANSLIT big.txt >bridge.ew &&
    cmp -s icvconv.ew bridge.ew &&
    ok "large text to WCHAR_T-EUCJP: icvconv agrees" ||
    bad "large text to WCHAR_T-EUCJP: differs from icvconv"
fi

exit $fail
