#!/usr/bin/env bash
# Builds the tests and the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the tests, then gives every fuzz target a short run from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build_dir="${PM_SAN_BUILD_DIR:-build-san}"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
    -DPM_SANITIZE=ON -DPM_BUILD_FUZZ=ON >/dev/null
cmake --build "$build_dir"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"

seconds="${PM_FUZZ_SECONDS:-5}"
for target in "$build_dir"/bin/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$build_dir/fuzz-corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/corpus/${name#fuzz_}"
    dirs=("$corpus")
    [ -d "$seeds" ] && dirs+=("$seeds")
    echo "== $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "${dirs[@]}" 2>&1 | tail -n 3
    test "${PIPESTATUS[0]}" -eq 0
done
