#!/usr/bin/env bash
# Checks that `icvconv --help` and the man page list the same options, and
# the same values for the policy options (--illegal=a|b|...), and that the
# man page renders without warnings.
#   check_options.sh ICVCONV MANPAGE [PENDING...]
# PENDING names options (or OPTION=VALUE) that the man page documents ahead
# of the program: their absence from --help is reported, not failed.
set -euo pipefail
icvconv=$1 man=$2
shift 2
pending=" $* "
status=0

help=$("$icvconv" --help)
# An option line of --help starts with a few spaces and a dash; deeper
# indented lines continue a description.
option_line='^ {1,8}-'
head_of() { sed -E 's/^ +//; s/  .*//'; }
names_of() { tr ', ' '\n\n' | grep -E '^-' | sed -E 's/[=[].*//' | sort -u; }
help_opts=$(printf '%s\n' "$help" | grep -E "$option_line" | head_of | names_of)

# The line after each .TP of the OPTIONS section, roff escapes removed.
man_heads=$(awk '/^\.SH /{sec=$2} sec=="OPTIONS" && prev==".TP"{print} {prev=$0}' \
  "$man" | sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/\\&//g')
man_opts=$(printf '%s\n' "$man_heads" | names_of)
[ -n "$man_opts" ] || { echo "no options found in $man"; exit 1; }

for o in $(comm -23 <(printf '%s\n' "$help_opts") <(printf '%s\n' "$man_opts")); do
  echo "in --help, not in the man page: $o"
  status=1
done
for o in $(comm -13 <(printf '%s\n' "$help_opts") <(printf '%s\n' "$man_opts")); do
  if [[ $pending == *" $o "* ]]; then
    echo "note: $o is in the man page, not yet in --help"
  else
    echo "in the man page, not in --help: $o"
    status=1
  fi
done

# Policy values: the man page gives them as OPTION=a|b|c; in --help they are
# words of the option's description (its line up to the next option line).
vocabulary=$(printf '%s\n' "$man_heads" | grep -E '^--[a-z-]+=[a-z|]+$' |
  sed -E 's/^[^=]*=//' | tr '|' '\n' | sort -u)
while IFS= read -r head; do
  opt=${head%%=*}
  man_values=$(printf '%s\n' "${head#*=}" | tr '|' '\n' | sort -u)
  block=$(printf '%s\n' "$help" | awk -v opt="$opt" '
    match($0, /^ +-/) && RLENGTH <= 9 { inside = (index($0, opt "=") > 0) }
    /^$/ { inside = 0 }
    inside')
  words=$(printf '%s\n' "$block" | sed -E 's/^ *--[a-z-]+=[A-Z]+//' |
    { grep -oE '[a-z]+' || true; } | sort -u)
  help_values=$(comm -12 <(printf '%s\n' "$words") <(printf '%s\n' "$vocabulary") |
    sed '/^$/d')
  for v in $(comm -13 <(printf '%s\n' "$help_values") <(printf '%s\n' "$man_values")); do
    if [[ $pending == *" $opt=$v "* ]]; then
      echo "note: $opt=$v is in the man page, not yet in --help"
    elif [[ $pending == *" $opt "* && -z $block ]]; then
      :
    else
      echo "in the man page, not in --help: $opt=$v"
      status=1
    fi
  done
  for v in $(comm -23 <(printf '%s\n' "$help_values") <(printf '%s\n' "$man_values")); do
    echo "in --help, not in the man page: $opt=$v"
    status=1
  done
done < <(printf '%s\n' "$man_heads" | grep -E '^--[a-z-]+=[a-z|]+$')

if command -v groff >/dev/null 2>&1; then
  warnings=$(groff -man -ww -z "$man" 2>&1 || true)
  if [ -n "$warnings" ]; then
    printf 'man page warnings:\n%s\n' "$warnings"
    status=1
  fi
else
  echo "note: groff not found, man page rendering not checked"
fi

n_help=$(printf '%s\n' "$help_opts" | wc -l)
n_man=$(printf '%s\n' "$man_opts" | wc -l)
echo "options: $n_help in --help, $n_man in the man page"
exit $status
