#!/usr/bin/env bash
# The steps a system-wide registration names (gconv-modules.system: to and
# from INTERNAL only), through GCONV_PATH: a folder whose gconv-modules
# holds just those lines, the modules named by absolute path. The way back
# must give what the steps to UTF-8 give, with the same errors.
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
exit $fail
