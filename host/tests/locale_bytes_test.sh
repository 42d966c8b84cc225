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
# byte offset in the PCK bytes, U+FFFD under //TRANSLIT, omitted by -c.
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
-f PCK -t UTF-8|A\x82\xa0\x85\x40B|41 e3 81 82|1|at byte offset 3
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
CASES
echo "locale bytes: done"
exit $fail
