#!/usr/bin/env bash
# Sets up the machine, builds the program and the tools it runs (not the tests), and starts the
# Package Manager with the given arguments. Every run also makes sure the demo compiler installation
# exists: written on the first run, its stand-in compiler linked in, its compilers registered for
# products not registered yet, and its example package listed on the start page. It builds in build/
# (or $PM_BUILD_DIR); test.sh builds in a folder of its own, so neither rebuilds what the other built.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${PM_BUILD_DIR:-build}"
step() { printf '\n==> %s\n' "$*"; }

step "Checking the Debian packages the build needs (missing ones are installed with apt-get)"
bash scripts/setup-debian.sh
step "Configuring the build in $build_dir/"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${PM_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
step "Building the program, the packer and compiler stand-ins and the demo tool" \
    "(the first build takes several minutes; later runs rebuild only what changed)"
cmake --build "$build_dir" --target packagemanager pack_im_ex demo_compiler make_demo_installation
bin="$build_dir/bin"
demo="${XDG_DATA_HOME:-$HOME/.local/share}/Tessmark/demo"
step "Setting up the demo installation in $demo"
"$bin/make_demo_installation" "$demo" ||
    echo "The demo installation could not be set up; starting without it." >&2
step "Starting the Package Manager"
exec "$bin/packagemanager" "$@"
