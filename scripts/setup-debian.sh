#!/usr/bin/env bash
# Installs everything the build, tests, benchmarks and fuzz targets need on Debian 12.
# Safe to run again; runs apt only when a package is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
    qt6-base-dev libqt6test6 libgl-dev
    libpugixml-dev libsimpleini-dev libchm-dev libicu-dev
    fp-utils-3.2.2
    libbenchmark-dev
    xvfb xauth bindfs
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
