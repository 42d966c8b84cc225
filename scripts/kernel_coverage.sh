#!/usr/bin/env bash
# What the kernel reports of a test run add up to: every fast-path test and
# fuzz target writes, into kernel_report/ of its build folder, which kernels
# of its module's kernel set it ran and which it lacked
# (tests/support/kernel_report.h). Prints per set the kernels that ran in
# some build and those that ran nowhere, with the reason the tests gave;
# fails when a kernel ran nowhere or when no test reported.
#   kernel_coverage.sh [BUILD_DIR...]   (default: every build*/ folder)
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
if [ $# -eq 0 ]; then set -- build*/; fi
reports=()
for dir in "$@"; do reports+=("${dir%/}"/kernel_report/*); done
if [ ${#reports[@]} -eq 0 ]; then
  echo "kernels: no fast-path test reported the kernels it ran"
  exit 1
fi
# A report line: "<set> <program>: ran k1 k2; lacking: k3 (reason)".
cat "${reports[@]}" | awk '
  {
    set = $1
    if (!(set in seen)) { seen[set] = 1; order[++n] = set }
    line = $0
    sub(/^[^:]*: ran /, "", line)
    split(line, parts, "; lacking: ")
    k = split(parts[1], r, " ")
    for (i = 1; i <= k; ++i) if (r[i] != "-") ran[set, r[i]] = 1
    reason = ""
    if (match(parts[2], / \(.*\)$/)) {
      reason = substr(parts[2], RSTART + 2, RLENGTH - 3)
      parts[2] = substr(parts[2], 1, RSTART - 1)
    }
    k = split(parts[1] " " parts[2], all, " ")
    for (i = 1; i <= k; ++i) {
      if (all[i] == "-") continue
      if (!((set, all[i]) in known)) {
        known[set, all[i]] = 1
        kernels[set] = kernels[set] " " all[i]
      }
    }
    k = split(parts[2], l, " ")
    for (i = 1; i <= k; ++i) {
      if (l[i] == "-" || reason == "") continue
      if (!index(why[set, l[i]], reason))
        why[set, l[i]] = why[set, l[i]] (why[set, l[i]] == "" ? "" : "; ") reason
    }
  }
  END {
    missing = ""
    printf "kernels ran:"
    for (s = 1; s <= n; ++s) {
      set = order[s]
      k = split(kernels[set], all, " ")
      ran_here = ""
      for (i = 1; i <= k; ++i) {
        if ((set, all[i]) in ran) ran_here = ran_here " " all[i]
        else missing = missing sprintf("\n  %s %s (%s)", set, all[i],
                                       why[set, all[i]])
      }
      printf " %s:%s;", set, (ran_here == "" ? " -" : ran_here)
    }
    printf "\n"
    if (missing == "") { print "kernels lacking: -"; exit 0 }
    print "kernels that ran nowhere in this run (a planted fault in them would pass):" missing
    if (match(missing, /avx512 \([^)]*CPU/))
      print "  no emulator packaged in Debian runs the AVX-512 kernel (README, Tests)"
    exit 1
  }'
