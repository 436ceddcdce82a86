#!/usr/bin/env bash
# Sets up the machine, builds everything (benchmarks included, so they keep compiling) and runs every test.
# It builds in build-tests/ (or $PM_TEST_BUILD_DIR), apart from the program's build/ that run.sh keeps,
# so that the two commands never rebuild what the other one built.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${PM_TEST_BUILD_DIR:-build-tests}"
bash scripts/setup-debian.sh
# Tests need no debug info and little optimisation; this keeps the build short on small CI machines.
PM_BUILD_DIR="$build_dir" PM_BUILD_TYPE="${PM_BUILD_TYPE:-None}" \
    bash scripts/build.sh -DPM_BUILD_BENCH=ON -DCMAKE_CXX_FLAGS="${PM_CXX_FLAGS:--O1}"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
