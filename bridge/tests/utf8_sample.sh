#!/usr/bin/env bash
# The modules that read UTF-8, run alone on the bundled sample, against
# icvconv (which takes them without a decoder stage) and against the
# system's iconv through the bridge (GCONV_PATH set by the caller): the same
# bytes into both wide-character forms, with //TRANSLIT and with -c, also
# on text with ill-formed UTF-8 under -c.
#
#   utf8_sample.sh ICONV MODULE_PROBE MODULE_DIR SAMPLES WORKDIR ICVCONV
set -u
ICONV=$1 PROBE=$2 MODULES=$3 SAMPLES=$4 WORK=$5 ICVCONV=$6
mkdir -p "$WORK" && cd "$WORK" || exit 2

iconv_cmd() { LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} "$ICONV" "$@"; }

fail=0
ok() { printf 'ok    %s\n' "$1"; }
bad() { printf 'FAIL  %s\n' "$1"; fail=1; }

printf 'a\xe3\x81b\xffc\xed\xa0\x80d\xe3\x81\x82\n' >ill.txt
for form in wchar_t-PCK:WCHAR_T-PCK wchar_t-eucJP:WCHAR_T-EUCJP; do
  name=${form%%:*} glibc=${form#*:}
  module=$MODULES/UTF-8_TO_$name.so
  for run in "//TRANSLIT::plain:$SAMPLES/sample.txt" \
    ":-c:discard:$SAMPLES/sample.txt" ":-c:discard:ill.txt"; do
    IFS=: read -r sfx c behavior in <<<"$run"
    label="$name$sfx ${c:-(no -c)}, $(basename "$in")"
    "$PROBE" "$module" "$behavior" <"$in" >module.out 2>module.err ||
      { bad "$label: module: $(cat module.err)"; continue; }
    # shellcheck disable=SC2086
    "$ICVCONV" $c -f UTF-8 -t "$name$sfx" "$in" >icvconv.out 2>/dev/null
    # shellcheck disable=SC2086
    iconv_cmd $c -f UTF-8 -t "$glibc$sfx" "$in" >bridge.out 2>/dev/null
    if [ ! -s module.out ]; then
      bad "$label: the module wrote nothing"
    elif ! cmp -s module.out icvconv.out; then
      bad "$label: icvconv differs from the module"
    elif ! cmp -s module.out bridge.out; then
      bad "$label: the bridge differs from the module"
    else
      ok "$label ($(stat -c %s module.out) bytes)"
    fi
  done
  if [ "$name" = wchar_t-PCK ]; then
    "$PROBE" "$module" plain <"$SAMPLES/sample.txt" >module.out
    cmp -s module.out "$SAMPLES/sample.pckwchar" &&
      ok "$name: the module gives sample.pckwchar" ||
      bad "$name: the module differs from sample.pckwchar"
  fi
done
exit $fail
