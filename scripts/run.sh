#!/usr/bin/env bash
# Sets up the machine, builds, and starts the Package Manager with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh
exec "${PM_BUILD_DIR:-build}/bin/packagemanager" "$@"
