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
# Modules are built into build-scalar/modules/; none may hold the probe.
shopt -s nullglob
modules=(build-scalar/modules/*.so)
if [ ${#modules[@]} -eq 0 ]; then
  echo "scalar-only build: no modules in build-scalar/modules" >&2
  exit 1
fi
for so in "${modules[@]}"; do
  if nm "$so" | grep -q vok_cpu_has_; then
    echo "scalar-only build: $so still holds the CPU probe" >&2
    exit 1
  fi
done
ctest --test-dir build-scalar -j "$jobs" --output-on-failure
