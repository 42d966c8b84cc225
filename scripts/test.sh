#!/usr/bin/env bash
# Builds everything and runs every test: a warnings-as-errors build, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# extra stages in scripts/test.d (thread sanitizer, fuzzing, install, ...).
# Runs from a git clone or from a source tarball.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stage() { printf '\n==== %s ====\n' "$*"; }

all_stages() {
  bash scripts/setup.sh

  stage "format check"
  bash scripts/check_format.sh

  stage "build (warnings are errors)"
  cmake -S . -B build -G Ninja -DICV_WERROR=ON
  cmake --build build -j "$jobs"
  stage "tests"
  ctest --test-dir build -j "$jobs" --output-on-failure

  stage "build with clang (warnings are errors)"
  CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DICV_WERROR=ON \
    -DICV_BUILD_BENCH=OFF
  cmake --build build-clang -j "$jobs"
  stage "tests, clang build"
  ctest --test-dir build-clang -j "$jobs" --output-on-failure

  stage "build with AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B build-asan -G Ninja -DICV_WERROR=ON \
    -DICV_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build-asan -j "$jobs"
  stage "tests under the sanitizers"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure

  for extra in scripts/test.d/*.sh; do
    [ -e "$extra" ] || continue
    stage "$(basename "$extra" .sh)"
    bash "$extra"
  done

  stage "python codec"
  bash scripts/python_tests.sh build
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The kernel reports of this run only (scripts/kernel_coverage.sh).
rm -rf build*/kernel_report
all_stages 2>&1 | tee "$log"

# Which kernels ran, in any build of this run; a kernel that ran nowhere
# fails the run.
printf '\n'
kernels=0
bash scripts/kernel_coverage.sh || kernels=1

# One closing line over every ctest run above.
awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ {
       for (i = 3; i <= NF; i++) if ($i == "failed") failed += $(i-2)
       total += $NF }
     END { printf "\nall stages: %d passed, %d failed\n", total - failed, failed }' "$log"
exit $kernels
