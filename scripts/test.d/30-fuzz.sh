#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time on a copy of its seed
# corpus, under AddressSanitizer and UndefinedBehaviorSanitizer. A crash, a
# sanitizer report or a property failure fails the stage.
#   FUZZ_SECONDS  time per target (default 12)
#   FUZZ_HOST_SECONDS  time for fuzz_host_pipeline (default 60): its runs
#                 go through the system iconv and the pump twice each, and
#                 faults of the pipeline need long inputs cut at the right
#                 place
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-12}
host_seconds=${FUZZ_HOST_SECONDS:-60}
targets="iconv iconv_euc iconvstr read_pckwchar read_eucwchar restore_hex_ascii pck_to_utf8 euc_to_utf8 pck_to_utf32 euc_to_utf32 utf8_to_pck utf8_to_euc host_pipeline pck_bytes_to_wchar pck_wchar_to_bytes euc_bytes_to_wchar euc_wchar_to_bytes"
# The seeds of each target; the EUC forward modules' loops are the PCK ones',
# the modules to UTF-32 read what those to UTF-8 read.
seeds() {
  case "$1" in
    iconv_euc) echo iconv ;;
    utf8_to_euc) echo utf8_to_pck ;;
    pck_to_utf32) echo pck_to_utf8 ;;
    euc_to_utf32) echo euc_to_utf8 ;;
    *) echo "$1" ;;
  esac
}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DICV_FUZZ=ON \
  -DICV_WERROR=ON -DICV_SANITIZE=address,undefined -DICV_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$(nproc)" \
  $(for t in $targets; do printf -- '--target fuzz_%s ' "$t"; done)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for t in $targets; do
  cp -r "fuzz/corpus/$(seeds "$t")" "$work/corpus-$t"
  log="$work/$t.log"
  time=$seconds
  if [ "$t" = host_pipeline ]; then time=$host_seconds; fi
  if (cd "$work" &&
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$root/build-fuzz/fuzz/fuzz_$t" -max_total_time="$time" \
        -print_final_stats=1 -artifact_prefix="$work/$t-" \
        "corpus-$t" >"$log" 2>&1); then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz_$t: ${runs:-?} runs, ${rate:-?} exec/s, no failure"
  else
    echo "fuzz_$t FAILED; the end of its log:" >&2
    tail -n 40 "$log" >&2
    for a in "$work/$t-"*; do
      [ -e "$a" ] || continue
      mkdir -p "$root/build-fuzz/artifacts"
      cp "$a" "$root/build-fuzz/artifacts/"
      echo "reproducer kept: build-fuzz/artifacts/$(basename "$a")" >&2
    done
    status=1
  fi
done
exit $status
