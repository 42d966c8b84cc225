#!/usr/bin/env bash
# Runs the Python codec's tests against the build tree (build/: its
# libicvhost, modules and icvconv) with the system's python3, and ends with
# one count line in ctest's words, which test.sh's closing line adds up.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
VOK_ICVHOST_LIBRARY="$PWD/$build/lib/libicvhost.so.1" \
ICV_MODULE_PATH="$PWD/$build/modules" ICVCONV="$PWD/$build/host/icvconv" \
  bash -c "cd python && exec /usr/bin/python3 -m unittest discover -s tests -v" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
total=$(sed -n 's/^Ran \([0-9]*\) tests\? in .*/\1/p' "$log")
failed=$(grep -o '\(failures\|errors\)=[0-9]*' "$log" | awk -F= '{ n += $2 } END { print n + 0 }')
[ -n "$total" ] || { total=1; failed=1; }
echo "python codec: $((total - failed)) tests passed, $failed tests failed out of $total"
exit "$rc"
