#!/usr/bin/env bash
# Builds kazoemi's Debian package: a release build with the window, packed by CPack into
# kazoemi_VERSION_ARCH.deb, with its dependencies on Debian's Qt 6 libraries found by
# dpkg-shlibdeps and those it loads at run time (Qt's platform plugins, the fonts) named.
#
# Usage: scripts/package.sh [BUILD_DIR [OUT_DIR]]
#   BUILD_DIR  the build to pack, configured and built here first (default: build-package/)
#   OUT_DIR    where the .deb goes (default: BUILD_DIR)
# Install it with:  sudo apt install ./kazoemi_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-package}
out=${2:-$build}

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAZOEMI_BUILD_GUI=ON \
  -DKAZOEMI_BUILD_BENCH=OFF -DKAZOEMI_SANITIZE=OFF >/dev/null
cmake --build "$build"
mkdir -p "$out"
out=$(cd "$out" && pwd)
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
ls "$out"/kazoemi_*.deb
