#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds kazoemi and surveys the bundled samples: in the window when a display is available,
# otherwise as the command-line report. Extra arguments go to the command-line program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kazoemi-cli kazoemi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/src/gui/kazoemi samples/*.txt
fi
exec ./build/src/cli/kazoemi-cli "$@" samples/*.txt
