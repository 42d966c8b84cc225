#!/usr/bin/env bash
# icvconv and the system's iconv command through the bridge (GCONV_PATH set
# by the caller) from the wide-character encodings to UTF-8 and on through
# an encoder step to other encodings: the same bytes, the same exit status
# and the same error offset (in bytes of the wide-character input), with the
# options that mean the same on both sides:
#
#   icvconv                    iconv
#   --unmappable=fail          (no flag: a character without a code fails)
#   -c                         -c
#
# The system iconv names no offset for a cut last unit; icvconv must name
# the unit's own.
#
#   icvconv_agreement.sh ICONV PROBE SAMPLES WORKDIR ICVCONV
set -u
ICONV=$1 PROBE=$2 SAMPLES=$3 WORK=$4 ICVCONV=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$WORK" && cd "$WORK" || exit 2

iconv_cmd() { LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} "$ICONV" "$@"; }

fail=0
ok() { printf 'ok    %s\n' "$1"; }
bad() { printf 'FAIL  %s\n' "$1"; fail=1; }

# EUC-JP bytes to eucwchar units by the family's rule.
to_eucwchar() { python3 "$here/eucjp_to_eucwchar.py"; }

# Inputs: the bundled sample and a large generated text in both forms.
"$PROBE" gen 300000 >big.txt || exit 2
"$ICVCONV" -f UTF-8 -t wchar_t-PCK//TRANSLIT "$SAMPLES/sample.txt" \
  >sample.pck 2>/dev/null || exit 2
"$ICVCONV" -f UTF-8 -t wchar_t-PCK//TRANSLIT big.txt >big.pck 2>/dev/null ||
  exit 2
for t in sample big; do
  src=$t.txt
  [ $t = sample ] && src=$SAMPLES/sample.txt
  iconv_cmd -c -f UTF-8 -t EUC-JP "$src" 2>/dev/null | to_eucwchar >$t.euc
done

# Error fixtures, four bytes a unit: a code without a character, an illegal
# unit, a cut last unit, each after two characters.
printf 'A\0\0\0B\0\0\0\0\x05\0\0C\0\0\0' >nochar.pck # 0x0500: Shift_JIS 0x8540
printf 'A\0\0\0B\0\0\0\x80\0\0\0C\0\0\0' >illegal.pck
printf 'A\0\0\0B\0\0\0\x60\x02' >cut.pck
printf 'A\0\0\0B\0\0\0\xa1\x14\0\x30C\0\0\0' >nochar.euc # JIS X 0208 0xA9A1
printf 'A\0\0\0B\0\0\0\0\x01\0\0C\0\0\0' >illegal.euc
printf 'A\0\0\0B\0\0\0\x22\x12\0' >cut.euc

# The byte offset a message names, or "-" for none.
offset() { grep -o 'position [0-9]*\|offset [0-9]*' "$1" | head -1 |
  sed 's/.* //;s/^$/-/' | grep . || echo -; }

agree() { # label from-name input to icvconv-opts iconv-opts
  local label=$1 from=$2 in=$3 to=$4 mine=$5 theirs=$6 rc1 rc2 want
  # shellcheck disable=SC2086
  "$ICVCONV" $mine -f "$from" -t "$to" "$in" >a.out 2>a.err
  rc1=$?
  # shellcheck disable=SC2086
  iconv_cmd $theirs -f "$from" -t "$to" "$in" >b.out 2>b.err
  rc2=$?
  want=$(offset b.err)
  if grep -q incomplete b.err; then
    grep -q incomplete a.err && want=8 || want=none
  fi
  if [ $rc1 = $rc2 ] && cmp -s a.out b.out && [ "$(offset a.err)" = "$want" ]; then
    ok "$label"
  else
    bad "$label: icvconv exit $rc1 '$(head -c 200 a.err)', iconv exit $rc2 '$(head -c 200 b.err)', $(stat -c %s a.out) vs $(stat -c %s b.out) bytes"
  fi
}

for enc in pck euc; do
  name=wchar_t-PCK
  [ $enc = euc ] && name=wchar_t-eucJP
  for to in UTF-8 UTF-16LE EUC-JP SHIFT_JIS; do
    for t in sample big; do
      agree "$name -> $to, $t" $name $t.$enc $to "" ""
      agree "$name -> $to, $t, -c" $name $t.$enc $to -c -c
    done
    for e in nochar illegal cut; do
      agree "$name -> $to, $e" $name $e.$enc $to "" ""
      agree "$name -> $to, $e, -c" $name $e.$enc $to -c -c
    done
  done
done

# A leading U+FEFF is a character wherever the input encoding fixes the
# byte order: in UTF-8, UTF-32LE and UTF-32BE it has no PCK code, so both
# write '?' under //TRANSLIT, and both read that back.
# Only UTF-32 read by the module itself takes a leading FEFF for a mark.
printf '\xef\xbb\xbfA\xe3\x81\x82\xef\xbb\xbf' >bom.txt
iconv_cmd -f UTF-8 -t UTF-32LE bom.txt >bom.32le
iconv_cmd -f UTF-8 -t UTF-32BE bom.txt >bom.32be
for to in wchar_t-PCK:WCHAR_T-PCK wchar_t-eucJP:WCHAR_T-EUCJP; do
  for from in UTF-8:bom.txt UTF-32LE:bom.32le UTF-32BE:bom.32be; do
    label="leading U+FEFF from ${from%%:*} to ${to%%:*}"
    "$ICVCONV" -f ${from%%:*} -t ${to%%:*}//TRANSLIT ${from#*:} >a.out 2>a.err
    iconv_cmd -f ${from%%:*} -t ${to#*:}//TRANSLIT ${from#*:} >b.out 2>b.err
    if cmp -s a.out b.out && [ "$(od -An -tx1 a.out | head -c 12)" = " 3f 00 00 00" ]; then
      ok "$label: a character"
    else
      bad "$label: $(od -An -tx1 a.out) vs $(od -An -tx1 b.out)"
    fi
  done
  cp b.out bom.wide
  agree "leading U+FEFF, the way back from ${to%%:*}" ${to%%:*} bom.wide UTF-8 \
    "" ""
done
printf '\xff\xfe\0\0A\0\0\0' | "$ICVCONV" -f UTF-32 -t wchar_t-PCK >a.out
[ "$(od -An -tx1 a.out)" = " 41 00 00 00" ] && ok "UTF-32 into the module: a mark" ||
  bad "UTF-32 into the module: $(od -An -tx1 a.out)"

# iconv(1)'s defaults: the default, -c, //TRANSLIT and //IGNORE (alone and
# combined, with and without -c) give the same exit status and bytes, from
# UTF-8 into each wide-character form, on text with a character without a
# code, an illegal byte, both, and neither; the offset where both name one.
printf 'a\xe2\x82\xacb\n' >nomap.txt
printf 'ab\xffc\n' >ill.txt
printf 'a\xe2\x82\xacb\xffc\n' >both.txt
printf 'abc\n' >plain.txt
for to in wchar_t-PCK wchar_t-eucJP; do
  for in in nomap.txt ill.txt both.txt plain.txt "$SAMPLES/sample.txt"; do
    for c in "" -c; do
      for sfx in "" //TRANSLIT //IGNORE //translit//ignore; do
        label="UTF-8 -> $to$sfx ${c:-(no -c)}, $(basename "$in")"
        # shellcheck disable=SC2086
        "$ICVCONV" $c -f UTF-8 -t "$to$sfx" "$in" >a.out 2>a.err
        rc1=$?
        # shellcheck disable=SC2086
        iconv_cmd $c -f UTF-8 -t "$to$sfx" "$in" >b.out 2>b.err
        rc2=$?
        mine=$(offset a.err) theirs=$(offset b.err)
        if [ $rc1 = $rc2 ] && cmp -s a.out b.out &&
          { [ "$mine" = - ] || [ "$mine" = "$theirs" ]; }; then
          ok "$label"
        else
          bad "$label: icvconv exit $rc1 at $mine, iconv exit $rc2 at $theirs"
        fi
      done
    done
  done
done

exit $fail
