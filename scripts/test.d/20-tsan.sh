#!/usr/bin/env bash
# Builds the module and the tests with the thread sanitizer and runs the
# tests labelled "concurrency": many descriptors converting in parallel.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)

cmake -S . -B build-tsan -G Ninja -DICV_WERROR=ON -DICV_SANITIZE=thread \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -L concurrency -j "$jobs" --output-on-failure \
  --no-tests=error
