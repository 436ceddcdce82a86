#!/usr/bin/env bash
# Configures and builds into build/ (or $PM_BUILD_DIR) with the system compiler.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${PM_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${PM_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build_dir"
