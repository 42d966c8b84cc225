#!/usr/bin/env bash
# Runs every example of the README, the documents in doc/ and the man page
# against a build, so that none can fail as written:
#   - README.md: every line of a ```sh block, from a scratch folder that
#     has the build as build/ and the sources' samples/ and host/; each
#     must exit 0;
#   - doc/*.md: every "$ command" line of an indented block, whose output
#     must be the lines that follow it;
#   - doc/icvconv.1: every command of the EXAMPLES section, with the
#     build's icvconv first on PATH, on the files the examples name
#     (in.txt, in.euc: the sample text); each must exit 0.
# Blocks of other kinds (```, no language) are not run: the two commands
# that build everything, the build commands, and the system registration.
#   run_examples.sh SOURCE_DIR BUILD_DIR [BIN_DIR]
# BIN_DIR: where the man page's icvconv is taken from (default: the
# build's), e.g. an installed bin/.
set -uo pipefail
# As a user runs them: the build tree finds its modules without the
# variable.
unset ICV_MODULE_PATH GCONV_PATH
src=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
bin=${3:-$build/host}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0 count=0
bad() { printf 'FAIL  %s\n' "$*"; fail=1; }

setup() { # a fresh scratch folder
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run" || exit 2
  ln -s "$build" build
  ln -s "$src/samples" samples
  ln -s "$src/host" host
}

run_line() { # label command
  local out
  count=$((count + 1))
  if ! out=$(PATH="$bin:$PATH" bash -o pipefail -c "$2" 2>&1 </dev/null); then
    bad "$1: $2"
    printf '%s\n' "$out" | head -5 | sed 's/^/      /'
  fi
}

# README: the ```sh blocks, one shell for each block so that a block's
# lines may build on each other (export, files written). They use the
# build tree, so not with another BIN_DIR.
setup
block="" n=0 in=0
[ -n "${3:-}" ] && exec 3<&- || exec 3<"$src/README.md"
while [ -z "${3:-}" ] && IFS= read -r line <&3; do
  if [ $in = 0 ] && [ "$line" = '```sh' ]; then
    in=1 block="" n=$((n + 1))
  elif [ $in = 1 ] && [ "$line" = '```' ]; then
    in=0
    count=$((count + 1))
    if ! out=$(PATH="$bin:$PATH" bash -e -o pipefail -x -c "$block" 2>&1 </dev/null); then
      bad "README.md block $n"
      printf '%s\n' "$out" | tail -8 | sed 's/^/      /'
    fi
  elif [ $in = 1 ]; then
    block+="$line"$'\n'
  fi
done

# doc/*.md: "$ command" lines and the output they show.
for md in "$src"/doc/*.md; do
  setup
  cmd="" want=""
  check() {
    [ -n "$cmd" ] || return 0
    count=$((count + 1))
    got=$(PATH="$bin:$PATH" bash -o pipefail -c "$cmd" 2>&1 </dev/null)
    [ "$got" = "$want" ] || bad "$(basename "$md"): $cmd: '$got', not '$want'"
    cmd="" want=""
  }
  while IFS= read -r line; do
    if [[ $line == '    $ '* ]]; then
      check
      cmd=${line#    \$ }
    elif [ -n "$cmd" ] && [[ $line == '    '* ]]; then
      want+="${want:+$'\n'}${line#    }"
    else
      check
    fi
  done <"$md"
  check
done

# The man page: each command line of EXAMPLES, in order, in one folder.
setup
cp "$src/samples/sample.txt" in.txt
iconv -c -f UTF-8 -t EUC-JP in.txt >in.euc 2>/dev/null
awk '/^\.SH /{sec=$2} sec=="EXAMPLES" && /^\.B icvconv/' "$src/doc/icvconv.1" |
  sed -E 's/^\.B //; s/\\-/-/g; s/\\&//g' >"$work/man-examples"
[ -s "$work/man-examples" ] || bad "no examples in the man page"
while IFS= read -r cmd; do
  run_line "icvconv.1" "$cmd"
done <"$work/man-examples"

echo "examples: $count run, $([ $fail = 0 ] && echo all passed || echo some failed)"
exit $fail
