#!/usr/bin/env bash
# The whole-process benchmark of icvconv reading UTF-8, run by
# scripts/bench.sh after its build (build-bench/): the benchmark's Japanese
# text (vok_bench_family --write-utf8, 16 Mi characters, 37 MiB of UTF-8)
# converted by
#   icvconv -f UTF-8 -t wchar_t-PCK -o FILE   (64 MiB of output)
#   iconv -f UTF-8 -t CP932 -o FILE           (the system's iconv)
#   cp OUTPUT FILE                            (a file of the output's size)
# each writing a new file into the same folder, in interleaved rounds; the
# medians are compared with the targets: icvconv at least 2 times as fast
# as iconv, and at most 2 times the time of the copy.
#   bench_process.sh [--quick] [--reps=N]
# --quick: a smoke run (a small text, three rounds) whose timings mean
# nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

reps=7
chars=$((16 << 20))
quick=0
for a in "$@"; do
  case "$a" in
    --quick) quick=1 reps=3 chars=$((256 << 10)) ;;
    --reps=*) reps=${a#--reps=} ;;
    *) ;;  # the other benchmarks' options
  esac
done

icvconv=build-bench/host/icvconv
[ -x "$icvconv" ] || { echo "bench_process.sh: $icvconv is not built" >&2; exit 1; }
dir=$(mktemp -d build-bench/process.XXXXXX)
trap 'rm -rf "$dir"' EXIT

build-bench/bench/vok_bench_family --write-utf8="$dir/text.utf8" \
  --large="$chars" >/dev/null
# The copy's source: the output of a first run, checked against iconv's.
"$icvconv" -f UTF-8 -t wchar_t-PCK -o "$dir/first.pck" "$dir/text.utf8"
iconv -f UTF-8 -t CP932 -o "$dir/first.sjis" "$dir/text.utf8"
if [ "$(stat -c %s "$dir/first.pck")" -ne $((chars * 4)) ]; then
  echo "bench_process.sh: icvconv wrote $(stat -c %s "$dir/first.pck") bytes" >&2
  exit 1
fi

# Seconds one command takes, its output file removed first (not timed).
seconds() {
  local out=$1
  shift
  rm -f "$out"
  local t0=$EPOCHREALTIME
  "$@"
  local t1=$EPOCHREALTIME
  echo "$t0 $t1" | awk '{ printf "%.6f\n", $2 - $1 }'
}

: >"$dir/icvconv.t"
: >"$dir/iconv.t"
: >"$dir/copy.t"
for ((r = 0; r < reps; ++r)); do
  seconds "$dir/out.pck" "$icvconv" -f UTF-8 -t wchar_t-PCK -o "$dir/out.pck" \
    "$dir/text.utf8" >>"$dir/icvconv.t"
  seconds "$dir/out.sjis" iconv -f UTF-8 -t CP932 -o "$dir/out.sjis" \
    "$dir/text.utf8" >>"$dir/iconv.t"
  seconds "$dir/out.copy" cp "$dir/first.pck" "$dir/out.copy" >>"$dir/copy.t"
done
cmp -s "$dir/out.pck" "$dir/first.pck" || {
  echo "bench_process.sh: icvconv's output changed between runs" >&2
  exit 1
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
icv=$(median "$dir/icvconv.t")
sys=$(median "$dir/iconv.t")
cpy=$(median "$dir/copy.t")

echo "Whole process, UTF-8 in: $chars characters, $(stat -c %s "$dir/text.utf8") bytes of UTF-8,"
echo "$((chars * 4)) bytes of output; median of $reps interleaved rounds$([ $quick = 1 ] && echo '  (--quick: timings not meaningful)')"
printf '  %-44s %8.1f ms\n' "icvconv -f UTF-8 -t wchar_t-PCK -o FILE" "$(awk -v t="$icv" 'BEGIN { print t * 1e3 }')"
printf '  %-44s %8.1f ms\n' "iconv -f UTF-8 -t CP932 -o FILE" "$(awk -v t="$sys" 'BEGIN { print t * 1e3 }')"
printf '  %-44s %8.1f ms\n' "cp (a file of the output's size)" "$(awk -v t="$cpy" 'BEGIN { print t * 1e3 }')"
echo "targets (one run, interleaved medians$([ $quick = 1 ] && echo '; --quick: informative only'))"
awk -v i="$icv" -v s="$sys" -v c="$cpy" 'BEGIN {
  fast = s / i; slow = i / c
  printf "  [%s] %-60s %6.2fx\n", (fast >= 2 ? "PASS" : "FAIL"),
    "icvconv speed / iconv UTF-8 -> CP932 >= 2", fast
  printf "  [%s] %-60s %6.2fx\n", (slow <= 2 ? "PASS" : "FAIL"),
    "icvconv time / copy of the output <= 2", slow
}'
