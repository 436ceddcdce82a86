#!/usr/bin/env bash
# Sets up the machine, builds everything (benchmarks included, so they keep compiling) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
# Tests need no debug info and little optimisation; this keeps the build short on small CI machines.
PM_BUILD_TYPE="${PM_BUILD_TYPE:-None}" bash scripts/build.sh -DPM_BUILD_BENCH=ON -DCMAKE_CXX_FLAGS="${PM_CXX_FLAGS:--O1}"
QT_QPA_PLATFORM=offscreen ctest --test-dir "${PM_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
