#!/usr/bin/env bash
# The system's iconv command through the bridge (GCONV_PATH set by the
# caller), compared byte for byte with the module called directly.
#
#   system_iconv.sh ICONV PROBE SAMPLES WORKDIR [ICVCONV]
#
# SAMPLES is the folder with sample.txt and its expected output
# sample.pckwchar; ICVCONV, when given, is the project's own converter.
set -u
ICONV=$1 PROBE=$2 SAMPLES=$3 WORK=$4 ICVCONV=${5:-}
mkdir -p "$WORK" && cd "$WORK" || exit 2

# A sanitized build names the sanitizer runtime that the uninstrumented
# iconv command needs preloaded; the probe carries its own.
iconv_cmd() { LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} "$ICONV" "$@"; }

fail=0
ok() { printf 'ok    %s\n' "$1"; }
bad() { printf 'FAIL  %s\n' "$1"; fail=1; }
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' '; }

# Output of the bridge must equal the module's own on the same text:
# glibc decodes UTF-8 to UTF-32LE with its built-in conversion, the probe
# runs the module on that. Without -c the characters without PCK code are
# transliterated to '?', as the module writes them.
compare() { # name file [-c]
  local name=$1 file=$2 flag=${3:-} target=WCHAR_T-PCK//TRANSLIT
  [ -n "$flag" ] && target=WCHAR_T-PCK
  iconv_cmd $flag -f UTF-8 -t $target "$file" >bridge.out 2>bridge.err
  local rc=$?
  iconv_cmd -f UTF-8 -t UTF-32LE "$file" >ref.u32 &&
    "$PROBE" direct $flag <ref.u32 >ref.out
  if [ $rc -ne 0 ]; then
    bad "$name: iconv exit $rc: $(cat bridge.err)"
  elif ! cmp -s bridge.out ref.out; then
    bad "$name: output differs from the module ($(stat -c %s bridge.out) vs $(stat -c %s ref.out) bytes)"
  elif [ ! -s ref.out ]; then
    bad "$name: empty output"
  else
    ok "$name ($(stat -c %s bridge.out) bytes)"
  fi
}

# A large generated Japanese text, well past iconv's buffer sizes.
"$PROBE" gen 1500000 >big.txt || exit 2
compare "large Japanese text" big.txt
compare "large Japanese text, -c" big.txt -c
if cmp -s bridge.out ref.out && [ "$(stat -c %s bridge.out)" -lt \
     "$(( $(iconv_cmd -f UTF-8 -t UTF-32LE big.txt | wc -c) ))" ]; then
  ok "-c drops the characters without PCK code"
else
  bad "-c drops the characters without PCK code"
fi

# The bundled sample: against the module, its expected output, icvconv.
if [ -f "$SAMPLES/sample.txt" ]; then
  compare "bundled sample" "$SAMPLES/sample.txt"
  if [ -f "$SAMPLES/sample.pckwchar" ]; then
    cmp -s bridge.out "$SAMPLES/sample.pckwchar" &&
      ok "bundled sample: expected output" ||
      bad "bundled sample: differs from sample.pckwchar"
  fi
  if [ -n "$ICVCONV" ]; then
    "$ICVCONV" -f UTF-8 -t wchar_t-PCK//TRANSLIT "$SAMPLES/sample.txt" \
      >icvconv.out 2>/dev/null &&
      cmp -s bridge.out icvconv.out && ok "bundled sample: icvconv" ||
      bad "bundled sample: differs from icvconv"
  fi
else
  ok "bundled sample not present, skipped"
fi

# The lower-case name and the spelling with '-' reach the same conversion.
printf 'A\xe3\x81\x82' >name.txt
for name in wchar_t-PCK WCHAR-T-PCK; do
  if [ "$(hex <(iconv_cmd -f UTF-8 -t $name name.txt))" = \
       " 41 00 00 00 60 02 00 00 " ]; then
    ok "$name"
  else
    bad "$name"
  fi
done

# A character without PCK code stops the conversion at its position, as
# glibc's own conversions do; under //TRANSLIT it becomes '?'.
printf 'a\xef\xbd\x9e\xe2\x82\xac\xf0\x9f\x98\x80z' >odd.txt
iconv_cmd -f UTF-8 -t WCHAR_T-PCK odd.txt >odd.out 2>odd.err
rc=$? out=$(hex odd.out)
[ $rc -eq 1 ] && grep -q "position 1\$" odd.err && [ "$out" = " 61 00 00 00 " ] &&
  ok "no PCK code is an error" || bad "no PCK code: exit $rc, $(cat odd.err), output$out"
out=$(hex <(iconv_cmd -f UTF-8 -t WCHAR_T-PCK//TRANSLIT odd.txt))
[ "$out" = " 61 00 00 00 3f 00 00 00 3f 00 00 00 3f 00 00 00 7a 00 00 00 " ] &&
  ok "//TRANSLIT gives ?" || bad "//TRANSLIT gives ?: $out"
out=$(hex <(iconv_cmd -c -f UTF-8 -t WCHAR_T-PCK odd.txt))
[ "$out" = " 61 00 00 00 7a 00 00 00 " ] &&
  ok "-c omits what has no PCK code" || bad "-c omits: $out"

# A leading U+FEFF is a character (without a PCK code), not a mark.
printf '\xef\xbb\xbfA' >bom.txt
out=$(hex <(iconv_cmd -f UTF-8 -t WCHAR_T-PCK//TRANSLIT bom.txt))
[ "$out" = " 3f 00 00 00 41 00 00 00 " ] &&
  ok "leading U+FEFF" || bad "leading U+FEFF: $out"

# Illegal input: exit status 1, the position of the offending character
# in the input file, everything before it converted.
illegal() { # name bytes position expected-hex
  printf "$2" >ill.txt
  iconv_cmd -f UTF-8 -t WCHAR_T-PCK ill.txt >ill.out 2>ill.err
  local rc=$? out
  out=$(hex ill.out)
  if [ $rc -eq 1 ] && grep -q "position $3\$" ill.err && [ "$out" = "$4" ]; then
    ok "$1"
  else
    bad "$1: exit $rc, '$(cat ill.err)', output$out"
  fi
}
illegal "invalid UTF-8" 'A\xe3\x81\x82\xffB' 4 " 41 00 00 00 60 02 00 00 "
illegal "U+FFFF" '\xe3\x81\x82\xe3\x81\x84\xef\xbf\xbfB' 6 \
  " 60 02 00 00 62 02 00 00 "
illegal "above U+10FFFF" 'AB\xf4\x90\x80\x80' 2 " 41 00 00 00 42 00 00 00 "

# -c drops illegal input too; the exit status is what glibc's own
# conversions give for a dropped character.
printf 'a\xffb' | iconv_cmd -c -f UTF-8 -t UTF-16LE >/dev/null 2>&1
want_rc=$?
printf 'A\xef\xbf\xbfB\xffC' >ill.txt
iconv_cmd -c -f UTF-8 -t WCHAR_T-PCK ill.txt >ill.out 2>ill.err
rc=$?
out=$(hex ill.out)
[ $rc -eq $want_rc ] && [ "$out" = " 41 00 00 00 42 00 00 00 43 00 00 00 " ] &&
  ok "-c on illegal input" || bad "-c on illegal input: exit $rc, output$out"

exit $fail
