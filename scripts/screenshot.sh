#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the kazoemi window on a virtual X display with the bundled samples surveyed and writes
# one PNG per page into DIR: ファイル情報, 文字別データ with each of its three side pages,
# 処理経過ログ and 設　定, then the chart window's three pages (累積カバー率, 上位の文字, 文字種).
# The settings and log files go to a scratch folder, so the pictures show
# the default settings and nothing is left next to the program.
#   scripts/screenshot.sh DIR        (BUILD_DIR chooses the build folder, default build)
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
mkdir -p "$1"
out="$(cd "$1" && pwd)"
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target kazoemi >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
run=(env KAZOEMI_CONFIG_DIR="$scratch" KAZOEMI_SCREENSHOT_DIR="$out")
if command -v xvfb-run >/dev/null; then
  run+=(QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24")
else
  run+=(QT_QPA_PLATFORM=offscreen)
fi
# The program grabs each page after the start-up survey, prints the file names and ends.
"${run[@]}" "$build/src/gui/kazoemi" samples/*.txt 2> >(grep -v 'XDG_RUNTIME_DIR' >&2)
