#!/usr/bin/env bash
# icvconv -l lists the modules that read UTF-8 as direct conversions,
# labelled UTF-32 straight into the UTF-32 modules behind the host's mark,
# little-endian UTF-32 straight from the modules that write UTF-32 (a plain
# UTF-32 out through the system iconv),
# conversions through the decoder stage and the chain between the two
# wide-character forms, and every conversion it lists
# converts "Aあ" (both ways through the family's forms exactly, through the
# system's encodings back to the same text where the encoding holds it).
#   list_test.sh ICVCONV ICONV
set -uo pipefail
icvconv=$1 iconv=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL  $*"; fail=1; }

list=$("$icvconv" -l) || { echo "icvconv -l failed"; exit 1; }
verbose=$("$icvconv" -l -v)
for want in "UTF-8 -> wchar_t-PCK" "SHIFT_JIS -> wchar_t-eucJP" \
  "wchar_t-PCK -> EUC-JP" "wchar_t-PCK -> wchar_t-eucJP" \
  "wchar_t-eucJP -> wchar_t-PCK" "PCK -> UTF-8" "UTF-8 -> PCK" \
  "PCK -> eucJP" "eucJP -> wchar_t-PCK"; do
  grep -qxF "$want" <<<"$list" || bad "-l lacks $want"
done
grep -qP '^UTF-8 -> wchar_t-PCK\tdirect\tmodule /.*/UTF-8_TO_wchar_t-PCK\.so$' \
  <<<"$verbose" || bad "-l -v: no direct route for UTF-8 -> wchar_t-PCK"
grep -qP '^UTF-32BE -> wchar_t-eucJP\tmodules\thost mark \(big-endian\), module UTF-32_TO_wchar_t-eucJP$' \
  <<<"$verbose" || bad "-l -v: UTF-32BE -> wchar_t-eucJP not straight into the module"
grep -qP '^SHIFT_JIS -> wchar_t-PCK\tglibc\tglibc SHIFT_JIS -> UTF-32LE, module UTF-32_TO_wchar_t-PCK$' \
  <<<"$verbose" || bad "-l -v: no decoder route for SHIFT_JIS -> wchar_t-PCK"
grep -qP '^wchar_t-PCK -> wchar_t-eucJP\t\w+\tmodule wchar_t-PCK_TO_UTF-8, .*module UTF-\S+_TO_wchar_t-eucJP$' \
  <<<"$verbose" || bad "-l -v: no chain route for wchar_t-PCK -> wchar_t-eucJP"
# Little-endian UTF-32 straight from the modules that write it; a plain
# UTF-32 (a mark, big-endian) and UTF-32BE through the system iconv.
for form in wchar_t-PCK wchar_t-eucJP; do
  grep -qP "^$form -> UTF-32LE\tmodules\tmodule ${form}_TO_UTF-32\$" \
    <<<"$verbose" || bad "-l -v: $form -> UTF-32LE not straight from the module"
  for to in UTF-32 UTF-32BE; do
    grep -qP "^$form -> $to\tglibc\tmodule ${form}_TO_UTF-8, glibc UTF-8 -> $to\$" \
      <<<"$verbose" || bad "-l -v: $form -> $to not through the system iconv"
  done
done
grep -qP '^wchar_t-PCK -> UTF-32\tdirect' <<<"$verbose" &&
  bad "-l -v: a plain UTF-32 out listed as the module's"
[ "$(wc -l <<<"$list")" = "$(wc -l <<<"$verbose")" ] || bad "-l and -l -v differ"

# "Aあ" in each of the family's forms, four bytes a unit (the locales'
# bytes as they are).
form() {
  case $1 in
    UTF-32) printf 'A\0\0\0\x42\x30\0\0' ;;
    wchar_t-PCK) printf 'A\0\0\0\x60\x02\0\0' ;;
    wchar_t-eucJP) printf 'A\0\0\0\x22\x12\0\x30' ;;
    PCK) printf 'A\x82\xa0' ;;
    eucJP) printf 'A\xa4\xa2' ;;
    *) return 1 ;;
  esac
}
n=0
while IFS= read -r line; do
  from=${line% -> *} to=${line#* -> }
  form "$from" >"$work/in" 2>/dev/null ||
    printf 'A\xe3\x81\x82' | "$iconv" -f UTF-8 -t "$from//TRANSLIT" >"$work/in" ||
    { bad "$line: no input"; continue; }
  if ! "$icvconv" -f "$from" -t "$to//TRANSLIT" "$work/in" >"$work/out" 2>"$work/err"; then
    bad "$line: $(cat "$work/err")"
    continue
  fi
  if [ "$to" != UTF-32 ] && form "$to" >"$work/want" 2>/dev/null; then
    # ('?' where FROM has no あ.)
    case $(od -An -tx1 "$work/out") in
      " 41 00 00 00 3f 00 00 00" | " 41 3f") ;;
      *) cmp -s "$work/out" "$work/want" || bad "$line: $(od -An -tx1 "$work/out")" ;;
    esac
  else
    back=$("$iconv" -f "$to" -t UTF-8 "$work/out" | od -An -tx1)
    case $back in
      " 41 e3 81 82" | " 41 3f") ;;
      *) bad "$line: back as $back" ;;
    esac
  fi
  n=$((n + 1))
done <<<"$list"
echo "list: $n conversions listed, each converts"
exit $fail
