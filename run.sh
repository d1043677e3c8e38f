#!/usr/bin/env bash
# Builds kazoemi and surveys the bundled samples. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kazoemi-cli
exec ./build/src/cli/kazoemi-cli "$@" samples/*.txt
