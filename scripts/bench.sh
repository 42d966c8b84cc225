#!/usr/bin/env bash
# Builds the benchmarks (Release, -O2, no sanitizers) in build-bench/ and
# runs them: vok_bench (UTF-32 to PCK wide characters), vok_bench_family
# (the other modules of the family), vok_bench_locale (the locales' byte
# forms), vok_bench_lookup (the module search against the length of
# ICV_MODULE_PATH) and scripts/bench_process.sh (icvconv reading UTF-8 as a
# whole process, against iconv and a file copy). Arguments go to all five;
# --quick makes a short smoke run (small streams, few repetitions) whose
# timings mean nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DICV_SANITIZE= -DICV_BUILD_BENCH=ON -DICV_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target vok_bench vok_bench_family vok_bench_locale \
  vok_bench_lookup icvconv
build-bench/bench/vok_bench "$@"
echo
build-bench/bench/vok_bench_family "$@"
echo
build-bench/bench/vok_bench_locale "$@"
echo
build-bench/bench/vok_bench_lookup "$@"
echo
exec bash scripts/bench_process.sh "$@"
