#!/usr/bin/env bash
# Every spelling in the name table opens in all three entries: libicvhost
# (icvh_open through the loader probe), icvconv, and the system's iconv
# through the bridge (GCONV_PATH), in the table's case and in lower and
# upper case (the bridge not for a name glibc has itself); and the man
# page lists each spelling.
#   names_test.sh NAMES_FILE PROBE ICVCONV GCONV_DIR ICONV MANPAGE
set -uo pipefail
names=$1 probe=$2 icvconv=$3 gconv=$4 iconv=$5 man=$6
fail=0
# A sanitized bridge needs its runtime in the (unsanitized) system iconv.
sys_iconv() { GCONV_PATH=$gconv LD_PRELOAD=${VOK_ICONV_PRELOAD:-${LD_PRELOAD:-}} "$iconv" "$@"; }
bad() { echo "FAIL  $*"; fail=1; }

# The modules, as "FROM TO" of the canonical names.
mapfile -t modules < <("$icvconv" -l -v | awk -F'\t' '$2 == "direct" {
  split($1, p, " -> "); print p[1], p[2] }')
[ ${#modules[@]} -gt 0 ] || { echo "no modules listed"; exit 1; }
manpage=$(sed -E 's/\\-/-/g; s/\\f[BIRP]//g' "$man")

checked=0
while read -r name glibc spellings; do
  [ -n "$name" ] && [ "${name#\#}" = "$name" ] || continue
  # "!": a name glibc has for its own converter, which the bridge leaves
  # to it.
  owned=" "
  for s in $name $spellings; do [ "${s#!}" = "$s" ] || owned+="${s#!} "; done
  name=${name#!} spellings=${spellings//!/}
  # A locale's byte form: the bridge converts it to and from its wide form.
  partner=""
  for m in "${modules[@]}"; do
    [ "${m% *}" = "$name" ] && [ "${m#* wchar_t-}" != "$m" ] && partner=${m#* }
  done
  for s in $name $spellings; do
    grep -qF -- "$s" <<<"$manpage" || bad "man page lacks $s"
    for spelling in "$s" "${s,,}" "${s^^}"; do
      for m in "${modules[@]}"; do
        from=${m% *} to=${m#* }
        if [ "$from" = "$name" ]; then
          f=$spelling t=$to
        elif [ "$to" = "$name" ]; then
          f=$from t=$spelling
        else
          continue
        fi
        out=$("$probe" "$f" "$t" | grep '^open ')
        [ "$out" = "open $f $t ok" ] || bad "icvh_open $f -> $t: $out"
        # One character in the module's input form (all are 4 bytes a unit
        # but UTF-8).
        input='A\0\0\0'
        case $from in UTF-32 | wchar_t-*) ;; *) input=A ;; esac
        printf "$input" | "$icvconv" -f "$f" -t "$t" >/dev/null ||
          bad "icvconv -f $f -t $t"
        checked=$((checked + 1))
      done
      [ "$glibc" = - ] || [[ $owned == *" $s "* ]] && continue
      # The bridge: both ways through glibc (a byte form to and from its
      # wide form, a wide form from and to UTF-8).
      wide=${partner:-$spelling} bytes=${partner:+$spelling}
      w=$(echo A | sys_iconv -f "${bytes:-UTF-8}" -t "$wide" | od -An -tx1)
      [ "$w" = " 41 00 00 00 0a 00 00 00" ] || bad "iconv -t $wide: $w"
      a=$(printf 'A\0\0\0' | sys_iconv -f "$wide" -t "${bytes:-UTF-8}")
      [ "$a" = A ] || bad "iconv -t ${bytes:-UTF-8}: '$a'"
    done
  done
done <"$names"
[ $checked -gt 0 ] || bad "no spelling checked"
echo "names: $checked spellings opened"
exit $fail
