#!/usr/bin/env bash
# The benchmark must build and run, and its correctness checks must pass;
# its timings on a CI machine mean nothing and are not judged.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/bench.sh --quick
