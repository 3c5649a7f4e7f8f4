#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, configures a release build for the /usr
# prefix, builds it and runs cpack. Prints the package's path as its last line.
# Usage: scripts/package.sh [BUILD_DIR] (default build/package; an existing build folder, such as
# build/ci, is reused as it is, tests included)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh package

build=${1:-build/package}
options=(-DCMAKE_INSTALL_PREFIX=/usr)
if [ ! -f "$build/CMakeCache.txt" ]; then
  options+=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVARUZ_TESTS=OFF)
fi
echo "=== package: configure and build $build"
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
echo "=== package: cpack"
rm -f "$build"/ovaruz_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/ovaruz_*.deb)
echo "$deb"
