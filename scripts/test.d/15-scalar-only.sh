#!/usr/bin/env bash
# The portable build: vector kernels and the x86 CPU probe compiled out, as
# on a machine without them. It must build warning-free and pass every
# test, and the module must hold no CPU probe.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)

cmake -S . -B build-scalar -G Ninja -DICV_WERROR=ON -DICV_SCALAR_ONLY=ON \
  -DICV_BUILD_BENCH=OFF
cmake --build build-scalar -j "$jobs"
if nm build-scalar/UTF-32_TO_wchar_t-PCK.so | grep -q vok_cpu_has_avx2; then
  echo "scalar-only build still holds the CPU probe" >&2
  exit 1
fi
ctest --test-dir build-scalar -j "$jobs" --output-on-failure
