#!/usr/bin/env bash
# icvconv with the locales' byte forms (PCK, eucJP): every code both ways
# through the byte modules alone, with any buffer size; the routes to and
# from other encodings through the wide characters, with the offsets of
# the original input in messages and the policies of the command; a
# character cut at the end and illegal bytes, the same whatever the
# buffer.
#   locale_bytes_test.sh ICVCONV CODES_DIR
# CODES_DIR: bridge/tests, with locale_codes.py and eucjp_to_eucwchar.py.
set -uo pipefail
icvconv=$1 codes=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
fail=0
bad() { echo "FAIL  $*"; fail=1; }
hex() { od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

python3 "$codes/locale_codes.py" &&
  python3 "$codes/eucjp_to_eucwchar.py" <all.euc >all.eucw || exit 2
for pair in "PCK wchar_t-PCK all.pck all.pckw" \
  "eucJP wchar_t-eucJP all.euc all.eucw"; do
  read -r bytes wide b w <<<"$pair"
  for buf in 16 17 65536; do
    "$icvconv" --buffer=$buf -f "$bytes" -t "$wide" "$b" | cmp -s - "$w" ||
      bad "$bytes -> $wide, buffer $buf"
    "$icvconv" --buffer=$buf -f "$wide" -t "$bytes" "$w" | cmp -s - "$b" ||
      bad "$wide -> $bytes, buffer $buf"
  done
done
# To each other through the wide characters and UTF-8.
printf 'A\x82\xa0\x8a\xbf\n' >t.pck
printf 'A\xa4\xa2\xb4\xc1\n' >t.euc
"$icvconv" -f PCK -t eucJP t.pck | cmp -s - t.euc || bad "PCK -> eucJP"
"$icvconv" -f eucJP -t PCK t.euc | cmp -s - t.pck || bad "eucJP -> PCK"
"$icvconv" -f EUCJP-LOCALE -t pck t.euc | cmp -s - t.pck || bad "other spellings"
printf 'A\xe3\x81\x82\xe6\xbc\xa2\n' >t.utf8
"$icvconv" -f UTF-8 -t PCK t.utf8 | cmp -s - t.pck || bad "UTF-8 -> PCK"
"$icvconv" -f PCK -t UTF-8 t.pck | cmp -s - t.utf8 || bad "PCK -> UTF-8"

# FROM TO options input | output (hex) | exit status | message part. Input
# "A あ 0x8540 (no Unicode character) B": the code is an error at its own
# byte offset in the PCK bytes, named with its bytes, U+FFFD under
# //TRANSLIT, omitted by -c.
while IFS='|' read -r args input want rc msg; do
  for buf in 16 65536; do
    printf "$input" >c.in
    "$icvconv" --buffer=$buf $args c.in >c.out 2>c.err
    st=$?
    got=$(hex <c.out)
    [ "$got" = "$want" ] && [ "$st" = "$rc" ] &&
      { [ -z "$msg" ] || grep -qF -- "$msg" c.err; } ||
      bad "$args '$input' buffer $buf: '$got' exit $st ($(cat c.err)), not '$want' exit $rc ($msg)"
  done
done <<'CASES'
-f PCK -t UTF-8|A\x82\xa0\x85\x40B|41 e3 81 82|1|at byte offset 3 (pckwchar 0x00000500, PCK 85 40)
-f eucJP -t UTF-8|A\x8e\xe0|41|1|at byte offset 1 (eucwchar 0x10000060, eucJP 8E E0)
-f PCK -t UTF-8//TRANSLIT|A\x82\xa0\x85\x40B|41 e3 81 82 ef bf bd 42|0|1 character replaced
-f PCK -t UTF-8 -c|A\x82\xa0\x85\x40B|41 e3 81 82 42|0|
-f PCK -t eucJP|A\x85\x40B|41|1|at byte offset 1
-f eucJP -t PCK|A\x8f\xa2\xaf\xa4\xa2|41|1|at byte offset 1
-f PCK -t UTF-8|AB\x82\xa0\x81|41 42 e3 81 82|1|incomplete character at end of input at byte offset 4
-f PCK -t UTF-8 --replace-incomplete|AB\x82\xa0\x81|41 42 e3 81 82 3f|0|
-f eucJP -t UTF-8 --replace-incomplete|AB\xa4\xa2\x8f\xa1|41 42 e3 81 82 3f|0|
-f PCK -t wchar_t-PCK --replace-incomplete|AB\x82\xa0\x81|41 00 00 00 42 00 00 00 60 02 00 00 3f 00 00 00|0|
-f PCK -t UTF-8|AB\x80C|41 42|1|illegal input at byte offset 2
-f eucJP -t UTF-8|AB\xa4\xa2\xa0C|41 42 e3 81 82|1|illegal input at byte offset 4
-f PCK -t UTF-8 --illegal=hex|A\xfdB|41 49 4c 2d 2d 46 44 42|0|
-f PCK -t UTF-8 --restore-hex|AIL--41B|41 41 42|0|
-f UTF-8 -t PCK --restore-hex|AIL--85IL--40B|41 85 40 42|0|
-f PCK -t PCK --restore-hex|AIL--85IL--40B\x82\xa0|41 85 40 42 82 a0|0|
-f PCK -t UTF-8 --restore-hex --illegal=hex|A\x80||2|cannot be combined
-f PCK -t eucJP --restore-hex --unmappable=hex|A\x85\x40||2|cannot be combined
-f PCK -t wchar_t-PCK --restore-hex --illegal=hex|\x80IL--41|49 00 00 00 4c 00 00 00 2d 00 00 00 2d 00 00 00 38 00 00 00 30 00 00 00 41|0|
CASES
# --explain: each character's bytes and the wide character written, both
# ways; a cut lead byte at the end and an illegal byte end the view.
explain() { # FROM TO input [option] | expected lines
  printf "$3" | "$icvconv" -f "$1" -t "$2" --explain ${4:-} 2>/dev/null
}
want=$'bytes 41  -> pckwchar 0x0041  SJIS 41\nbytes ED 40  -> pckwchar 0x2CBD  SJIS ED 40\nbytes 85 40  -> pckwchar 0x0500  SJIS 85 40\nbytes 81  -> error: incomplete input, conversion stops'
[ "$(explain PCK wchar_t-PCK 'A\xed\x40\x85\x40\x81')" = "$want" ] ||
  bad "explain PCK: $(explain PCK wchar_t-PCK 'A\xed\x40\x85\x40\x81')"
want=$'bytes 8F A1 A1  -> eucwchar 0x200010A1  code set 3  euc16 A121\nbytes A0  -> eucwchar 0x0000003F  code set 0  euc16 003F\n"IL--41"  hex notation  -> raw bytes 41'
got=$(explain eucJP wchar_t-eucJP '\x8f\xa1\xa1\xa0IL--41' "--illegal=replace --restore-hex")
[ "$got" = "$want" ] || bad "explain eucJP: $got"
want=$'eucwchar 0x0000008E  code set 0  euc16 108E  no byte form  -> bytes 3F (counted)\neucwchar 0x30001222  code set 1  euc16 A4A2  -> bytes A4 A2'
got=$(explain wchar_t-eucJP eucJP '\x8e\0\0\0\x22\x12\0\x30' --unmappable=replace)
[ "$got" = "$want" ] || bad "explain to eucJP: $got"
# From the bytes to anything else the view shows the byte module's step.
[ "$(explain PCK UTF-8 '\x82\xa0')" = "bytes 82 A0  -> pckwchar 0x0260  SJIS 82 A0" ] ||
  bad "explain PCK -> UTF-8: $(explain PCK UTF-8 '\x82\xa0')"

echo "locale bytes: done"
exit $fail
