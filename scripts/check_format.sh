#!/usr/bin/env bash
# clang-format check of every C and C++ source: the files git tracks, or,
# outside a git work tree (a source tarball), the files found on disk.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -r clang-format --dry-run -Werror
else
  echo "note: not a git work tree, git-only checks skipped; format check on the files found"
  find . \( -path './build*' -o -path './.git' \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
    xargs -0 -r clang-format --dry-run -Werror
fi
echo "format check: clean"
