#!/usr/bin/env bash
# Builds the benchmark (Release, -O2, no sanitizers) in build-bench/ and
# runs it. Arguments go to the benchmark; --quick makes a short smoke run
# (small streams, few repetitions) whose timings mean nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DICV_SANITIZE= -DICV_BUILD_BENCH=ON -DICV_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target vok_bench
exec build-bench/bench/vok_bench "$@"
