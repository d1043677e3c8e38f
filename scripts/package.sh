#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds kazoemi's Debian packages from debian/ with dpkg-buildpackage and debhelper:
#   kazoemi_VERSION_ARCH.deb          the window and kazoemi-cli
#   python3-kazoemi_VERSION_ARCH.deb  the Python module
# (with their -dbgsym packages, the .buildinfo and the .changes), and the source package
# (kazoemi_VERSION.dsc and .tar.xz, for lintian's checks of debian/). dpkg-buildpackage builds inside
# the source tree and writes beside it, so the source is copied first into OUT_DIR/src/ and the
# results are moved up into OUT_DIR.
#
# Usage: scripts/package.sh [OUT_DIR]      (default: build-package/)
#   DEB_BUILD_OPTIONS is passed on: nocheck leaves out the test suite and its build dependencies
#   (the package test does), parallel=N sets the jobs (default 6).
# Install it with:  sudo apt install ./build-package/kazoemi_*.deb ./build-package/python3-kazoemi_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-package}

"$root/scripts/deps.sh"
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out/src"
src=$out/src/kazoemi-$version
mkdir -p "$src"

# The source: what git knows (committed or new, not ignored), or without git all but the builds.
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard
else
  find . -path './build*' -prune -o -path './.git' -prune -o -type f -printf '%P\0'
fi | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -C "$src" -xf -

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}"
# Without the tests, their build dependencies (<!nocheck> in debian/control) are not needed either.
case " $DEB_BUILD_OPTIONS " in
  *" nocheck "*) export DEB_BUILD_PROFILES="${DEB_BUILD_PROFILES:+$DEB_BUILD_PROFILES }nocheck" ;;
esac
case " $DEB_BUILD_OPTIONS " in
  *" parallel="*) ;;
  *) DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS parallel=6" ;;
esac
(cd "$src" && dpkg-source --build . && dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  exit 1
}
rm -f "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes "$out"/*.dsc "$out"/*.tar.xz
mv "$out"/src/*.deb "$out"/src/*.buildinfo "$out"/src/*.changes "$out"/src/*.dsc "$out"/src/*.tar.xz "$out"/
rm -rf "$out/src"
ls "$out"/*.deb
