#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one libFuzzer target (or all of them) for a given number of seconds.
#
# Usage: scripts/fuzz.sh TARGET|all SECONDS [libFuzzer options...]
#   TARGET   scan, search, settings, decode_utf8, decode_utf16, decode_eucjp, decode_iso2022jp or
#            decode_auto (the fuzz/fuzz_TARGET.cpp programs)
#   SECONDS  how long each target runs
# Example: scripts/fuzz.sh scan 600
#          scripts/fuzz.sh all 300 -max_len=65536
#
# Builds build-fuzz/ with clang first (as ./test.sh does). The seeds in fuzz/corpus/TARGET/ are
# only read; the inputs the fuzzer finds are kept in build-fuzz/fuzz/long/TARGET/, so a later run
# goes on from them. An input that crashes or trips a check is saved as
# build-fuzz/fuzz/artifacts/TARGET/crash-*; replay it with build-fuzz/fuzz/fuzz_TARGET FILE, and
# once fixed, add it to fuzz/corpus/TARGET/ with a name that says what it broke.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ $# -lt 2 ]; then
  sed -n '4,9p' "$0" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

targets=()
if [ "$target" = all ]; then
  for source in fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name#fuzz_}")
  done
else
  if [ ! -f "fuzz/fuzz_$target.cpp" ]; then
    echo "fuzz.sh: no target '$target' (fuzz/fuzz_$target.cpp)" >&2
    exit 2
  fi
  targets=("$target")
fi

./scripts/deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAZOEMI_WERROR=ON -DKAZOEMI_BUILD_FUZZ=ON -DKAZOEMI_BUILD_GUI=OFF -DKAZOEMI_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_all

for name in "${targets[@]}"; do
  found=build-fuzz/fuzz/long/$name
  artifacts=build-fuzz/fuzz/artifacts/$name
  mkdir -p "$found" "$artifacts"
  echo "=== fuzz_$name for $seconds s"
  build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$@" "$found" "fuzz/corpus/$name"
done
