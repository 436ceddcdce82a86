#!/usr/bin/env bash
# Sets up the machine, builds everything (benchmarks included, so they keep compiling) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh -DPM_BUILD_BENCH=ON
QT_QPA_PLATFORM=offscreen ctest --test-dir "${PM_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
