#!/usr/bin/env bash
# The steps a system-wide registration names (gconv-modules.system: to and
# from INTERNAL, and between the locales' bytes and their wide forms),
# through GCONV_PATH: a folder whose gconv-modules holds just those lines,
# the modules named by absolute path. The way back must give what the steps
# to UTF-8 give, with the same errors; the byte steps what the build's own
# file gives, both ways.
# Usage: system_steps.sh ICONV GCONV_DIR SAMPLES WORK
set -euo pipefail
iconv_bin=$1 gconv=$(cd "$2" && pwd) samples=$3 work=$4
rm -rf "$work"
mkdir -p "$work/sys"
sed -E "s|^(module[[:space:]]+[^[:space:]]+[[:space:]]+[^[:space:]]+[[:space:]]+)|\1$gconv/|" \
  "$gconv/gconv-modules.system" >"$work/sys/gconv-modules"
fail=0
sys() { LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} GCONV_PATH="$work/sys" "$iconv_bin" "$@"; }
old() { LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} GCONV_PATH="$gconv" "$iconv_bin" "$@"; }
check() { # name, then both commands' outputs and statuses must agree
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: '$2' vs '$3'"; fail=1; fi
}

sys -f UTF-8 -t WCHAR_T-PCK//TRANSLIT "$samples/sample.txt" | cmp -s - "$samples/sample.pckwchar" &&
  echo "ok: forward" || { echo "FAIL: forward"; fail=1; }
sys -f WCHAR-T-PCK -t UTF-8 "$samples/sample.pckwchar" | cmp -s - "$samples/sample.roundtrip.txt" &&
  echo "ok: back to UTF-8" || { echo "FAIL: back to UTF-8"; fail=1; }
# Illegal and unmappable units, a cut last unit, under each flag, for both
# forms; long enough to fill several output buffers of the step.
for _ in $(seq 75000); do printf 'A\0\0\0'; done >"$work/ascii"
for form in WCHAR_T-PCK WCHAR_T-EUCJP; do
  for case in 'A\0\0\0\377\377\377\377B\0\0\0' 'A\0\0\0\205\205\0\0B\0\0\0' 'A\0\0\0B\0'; do
    printf "$case" >"$work/in"
    cat "$work/ascii" "$work/in" >"$work/long"
    for flag in "" "-c"; do
      for input in in long; do
        a=$(sys $flag -f $form -t UTF-8 "$work/$input" 2>&1 | od -An -tx1 | tr -d ' \n' | tail -c 64; echo " ${PIPESTATUS[0]}")
        b=$(old $flag -f $form -t UTF-8 "$work/$input" 2>&1 | od -An -tx1 | tr -d ' \n' | tail -c 64; echo " ${PIPESTATUS[0]}")
        check "$form $flag $case ($input)" "$a" "$b"
      done
    done
  done
done
# The alias code 0xED40 and 0x8540, which has no Unicode character, come
# through; illegal input and a cut character as in the build's file.
for c in 'PCK WCHAR_T-PCK A\202\240\355\100\205\100' \
  'EUCJP-LOCALE WCHAR_T-EUCJP A\244\242\217\260\241\202' \
  'PCK WCHAR_T-PCK A\200B\202' 'EUCJP-LOCALE WCHAR_T-EUCJP A\217\241B\244'; do
  read -r bytes wide case <<<"$c"
  printf "$case" >"$work/in"
  for flag in "" "-c"; do
    a=$(sys $flag -f "$bytes" -t "$wide" "$work/in" 2>/dev/null | od -An -tx1 | tr -d ' \n'; echo " ${PIPESTATUS[0]}")
    b=$(old $flag -f "$bytes" -t "$wide" "$work/in" 2>/dev/null | od -An -tx1 | tr -d ' \n'; echo " ${PIPESTATUS[0]}")
    check "$bytes -> $wide $flag $case" "$a" "$b"
  done
  old -c -f "$bytes" -t "$wide" "$work/in" >"$work/w" 2>/dev/null || true
  a=$(sys -f "$wide" -t "$bytes" "$work/w" | od -An -tx1 | tr -d ' \n'; echo " ${PIPESTATUS[0]}")
  b=$(old -f "$wide" -t "$bytes" "$work/w" | od -An -tx1 | tr -d ' \n'; echo " ${PIPESTATUS[0]}")
  check "$wide -> $bytes $case" "$a" "$b"
done
exit $fail
