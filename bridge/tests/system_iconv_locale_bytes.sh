#!/usr/bin/env bash
# The system's iconv command between the locales' bytes and their wide
# characters through the bridge (GCONV_PATH set by the caller), with no
# Unicode step: every PCK code and every EUC-JP character, byte for byte,
# both ways; the codes that Unicode cannot carry (the alias codes, whose
# character has another code too, and the codes without a character) come
# back whole, where the route through glibc's CP932 breaks them; cut and
# illegal input with glibc's flags. With ICVCONV, the same round trips
# through icvconv must give the same bytes.
#
#   system_iconv_locale_bytes.sh ICONV WORKDIR [ICVCONV]
set -u
ICONV=$1 WORK=$2 ICVCONV=${3:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$WORK" && cd "$WORK" || exit 2

iconv_cmd() { LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} "$ICONV" "$@"; }

fail=0
ok() { printf 'ok    %s\n' "$1"; }
bad() { printf 'FAIL  %s\n' "$1"; fail=1; }
hex() { od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# Every PCK code and EUC-JP character, a line each, and their wide
# characters.
python3 "$here/locale_codes.py" || exit 2
python3 "$here/eucjp_to_eucwchar.py" <all.euc >all.eucw || exit 2
lines() { tr -cd '\n' <"$1" | wc -c; }
# 11471 codes, a line each; the code 0x0A is a line end of its own.
[ "$(lines all.pck)" = 11472 ] && ok "11471 PCK codes" ||
  bad "$(($(lines all.pck) - 1)) PCK codes, not 11471"

# Both ways, byte for byte: FROM-bytes WIDE file-of-bytes file-of-units.
both_ways() {
  local bytes=$1 wide=$2 b=$3 w=$4
  if iconv_cmd -f "$bytes" -t "$wide" "$b" >out.w 2>err && cmp -s out.w "$w"; then
    ok "$bytes -> $wide: every code ($(stat -c %s "$w") bytes)"
  else
    bad "$bytes -> $wide: $(head -c 200 err)"
  fi
  if iconv_cmd -f "$wide" -t "$bytes" "$w" >out.b 2>err && cmp -s out.b "$b"; then
    ok "$wide -> $bytes: every code back"
  else
    bad "$wide -> $bytes: $(head -c 200 err)"
  fi
  [ -n "$ICVCONV" ] || return 0
  "$ICVCONV" -f "$bytes" -t "$wide" "$b" | cmp -s - "$w" &&
    "$ICVCONV" -f "$wide" -t "$bytes" "$w" | cmp -s - "$b" &&
    ok "icvconv: the same both ways" || bad "icvconv $bytes <-> $wide differs"
}
both_ways PCK WCHAR_T-PCK all.pck all.pckw
both_ways EUCJP-LOCALE WCHAR_T-EUCJP all.euc all.eucw

# The codes Unicode cannot carry, by the family's own mapping through the
# bridge: without a character (the line comes out empty under -c), and
# alias codes (the character comes back as another code).
iconv_cmd -c -f WCHAR_T-PCK -t UTF-8 all.pckw >uni.txt 2>/dev/null
iconv_cmd -f UTF-8 -t WCHAR_T-PCK uni.txt | iconv_cmd -f WCHAR_T-PCK -t PCK >uni.pck
iconv_cmd -f CP932 -t WCHAR_T-PCK -c all.pck 2>/dev/null |
  iconv_cmd -f WCHAR_T-PCK -t PCK >cp932.pck
iconv_cmd -f PCK -t WCHAR_T-PCK all.pck | iconv_cmd -f WCHAR_T-PCK -t PCK >own.pck
read -r none alias kept_own kept_cp932 < <(python3 - <<'PY'
orig = open("all.pck", "rb").read().split(b"\n")
uni = open("uni.txt", "rb").read().split(b"\n")
back = open("uni.pck", "rb").read().split(b"\n")
own = open("own.pck", "rb").read().split(b"\n")
cp = open("cp932.pck", "rb").read().split(b"\n")
none = {i for i, u in enumerate(uni) if not u and orig[i]}
alias = {i for i, b in enumerate(back) if i not in none and b != orig[i]}
lost = none | alias
print(len(none), len(alias), sum(own[i] == orig[i] for i in lost),
      sum(i < len(cp) and cp[i] == orig[i] for i in lost))
PY
)
[ "$none" = 1676 ] && [ "$alias" = 398 ] &&
  ok "1676 codes without a character, 398 alias codes" ||
  bad "$none codes without a character, $alias alias codes"
[ "$kept_own" = $((none + alias)) ] &&
  ok "PCK -> WCHAR_T-PCK and back keeps all $kept_own of them" ||
  bad "PCK -> WCHAR_T-PCK and back keeps $kept_own of $((none + alias))"
[ "$kept_cp932" = 0 ] &&
  ok "CP932 -> WCHAR_T-PCK and back keeps none of them" ||
  bad "CP932 -> WCHAR_T-PCK and back keeps $kept_cp932 of them"
iconv_cmd -f CP932 -t WCHAR_T-PCK all.pck >/dev/null 2>&1 &&
  bad "CP932 -> WCHAR_T-PCK takes every code" ||
  ok "CP932 -> WCHAR_T-PCK fails on the codes it lacks"

# Cut and illegal input, with glibc's flags: FROM flags input, the output
# (hex) and the exit status.
while IFS='|' read -r from flags input want rc; do
  printf "$input" >case.in
  iconv_cmd $flags -f "$from" -t "WCHAR_T-${from%-LOCALE}" case.in >case.out 2>/dev/null
  st=$?
  got=$(hex <case.out)
  [ "$got" = "$want" ] && [ "$st" = "$rc" ] && ok "$from $flags '$input'" ||
    bad "$from $flags '$input': '$got' exit $st, not '$want' exit $rc"
done <<'CASES'
PCK||A\x81|41 00 00 00|1
PCK||A\x80B|41 00 00 00|1
PCK|-c|A\x80B\xfd\x81\x39C|41 00 00 00 42 00 00 00 39 00 00 00 43 00 00 00|0
PCK|-c|A\xa0\x81|41 00 00 00|1
EUCJP-LOCALE||A\x8f\xa1|41 00 00 00|1
EUCJP-LOCALE||A\xa0B|41 00 00 00|1
EUCJP-LOCALE|-c|A\x8f\xa1BC\xff\x8e|41 00 00 00 42 00 00 00 43 00 00 00|1
EUCJP-LOCALE|-c|\xa4\xa2\x8f\xa1\xa1|22 12 00 30 a1 10 00 20|0
CASES

# The other way: a code-set-0 unit 0x8E has no EUC-JP byte form (an error
# at its position, dropped by -c), a value that is no pckwchar is illegal,
# a cut last unit incomplete.
while IFS='|' read -r to flags input want rc; do
  printf "$input" >case.in
  iconv_cmd $flags -f "WCHAR_T-${to%-LOCALE}" -t "$to" case.in >case.out 2>/dev/null
  st=$?
  got=$(hex <case.out)
  [ "$got" = "$want" ] && [ "$st" = "$rc" ] && ok "to $to $flags '$input'" ||
    bad "to $to $flags '$input': '$got' exit $st, not '$want' exit $rc"
done <<'CASES'
EUCJP-LOCALE||A\0\0\0\x8e\0\0\0B\0\0\0|41|1
EUCJP-LOCALE|-c|A\0\0\0\x8e\0\0\0B\0\0\0|41 42|0
PCK||A\0\0\0\xff\xff\0\0|41|1
PCK||A\0\0\0\x60\x02|41|1
CASES

# Through glibc's steps and two of the bridge's in a row: UTF-8 to the PCK
# bytes and back, the EUC bytes to the PCK bytes.
printf 'A\xe3\x81\x82\xe6\xbc\xa2\n' >text.utf8
[ "$(iconv_cmd -f UTF-8 -t PCK text.utf8 | hex)" = "41 82 a0 8a bf 0a" ] &&
  iconv_cmd -f UTF-8 -t PCK text.utf8 | iconv_cmd -f PCK -t UTF-8 | cmp -s - text.utf8 &&
  ok "UTF-8 -> PCK -> UTF-8" || bad "UTF-8 -> PCK -> UTF-8"
[ "$(printf 'A\xa4\xa2' | iconv_cmd -f EUCJP-LOCALE -t PCK | hex)" = "41 82 a0" ] &&
  ok "EUCJP-LOCALE -> PCK" || bad "EUCJP-LOCALE -> PCK"

# A byte dropped under //IGNORE in a call that then fills the output is
# still reported (exit 1), and nothing else is lost.
python3 -c 'import sys; sys.stdout.buffer.write(b"\x80" + b"\x82\xa0" * 150000)' >drop.pck
iconv_cmd -f PCK -t WCHAR_T-PCK//IGNORE drop.pck >drop.w 2>/dev/null
st=$?
[ $st = 1 ] && [ "$(stat -c %s drop.w)" = 600000 ] &&
  ok "//IGNORE: a drop before a full output is reported" ||
  bad "//IGNORE: exit $st, $(stat -c %s drop.w) bytes"

exit $fail
