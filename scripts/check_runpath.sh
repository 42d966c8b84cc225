#!/usr/bin/env bash
# Fails when one of the given ELF files, or one under the given folders, has
# a run path (RUNPATH or RPATH) with an empty entry: the dynamic loader reads
# an empty entry as the current folder. Prints each file's run path with -v.
#   check_runpath.sh [-v] FILE-OR-FOLDER...
set -euo pipefail
verbose=0
if [ "${1:-}" = -v ]; then verbose=1; shift; fi
status=0 checked=0
while IFS= read -r -d '' f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  checked=$((checked + 1))
  paths=$(readelf -d "$f" 2>/dev/null |
    sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
  [ -n "$paths" ] || continue
  [ $verbose = 0 ] || echo "$f: $paths"
  if [[ ":$paths:" == *"::"* ]]; then
    echo "empty run path entry in $f: [$paths]"
    status=1
  fi
done < <(find "$@" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)
echo "run paths: $checked ELF files checked"
exit $status
