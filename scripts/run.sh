#!/usr/bin/env bash
# Sets up the machine, builds, and starts the Package Manager with the given arguments. The first run
# also writes a demo compiler installation and registers its compilers for products not registered yet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh
bin="${PM_BUILD_DIR:-build}/bin"
"$bin/make_demo_installation" "${XDG_DATA_HOME:-$HOME/.local/share}/Tessmark/demo" ||
    echo "The demo installation could not be set up; starting without it." >&2
exec "$bin/packagemanager" "$@"
