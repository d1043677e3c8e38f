#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How kazoemi-cli scales with the jobs: wall time and peak resident memory with --jobs 1, 2, 4, 8,
# one per core and the default, with the report and with the table instead (--export -), on
#   - a corpus of many small files: 2,000 generated files hard-linked into 62,000, through
#     --files-from (the paths relative, as bench/run.sh's large corpus);
#   - the 1,148 largest man pages of /usr/share/man, decompressed (about 40 MB; left out when
#     there are not that many), against `cat` of the same files;
#   - one 1 GiB file of generated prose, against a plain byte histogram of it on as many threads
#     (kazoemi_benchtool histogram);
# for this build and, when KAZOEMI_BEFORE names one, for a build of an earlier commit, side by
# side. Each figure is the best of KAZOEMI_SCALE_RUNS runs (default 3), runs of the two builds
# interleaved: on a host shared with other work the best run is the one least disturbed.
# Nothing here passes or fails; it is a measurement.
#
# Usage: bench/scaling.sh [BUILD_DIR]   (default: build-bench next to this folder's parent)
# A build of main to compare with:
#   git worktree add /tmp/kazoemi-main main &&
#   cmake -S /tmp/kazoemi-main -B /tmp/kazoemi-main/build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
#     -DKAZOEMI_BUILD_GUI=OFF && cmake --build /tmp/kazoemi-main/build-bench
#   KAZOEMI_BEFORE=/tmp/kazoemi-main/build-bench bench/scaling.sh
# Environment:
#   KAZOEMI_BEFORE        build folder of the earlier commit (default: none)
#   KAZOEMI_SCALE_RUNS    runs of each command (default 3)
#   KAZOEMI_SCALE_FILES   files of the small-file corpus, a multiple of 2,000 (default 62000; 0 skips it)
#   KAZOEMI_SCALE_BIG     1 (default) also the 1 GiB file (needs 3 GiB free), 0 skips it
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
benchtool=$build/bench/kazoemi_benchtool
runs=${KAZOEMI_SCALE_RUNS:-3}
files=${KAZOEMI_SCALE_FILES:-62000}
big=${KAZOEMI_SCALE_BIG:-1}
cores=$(nproc)
declare -A clis=([after]=$build/src/cli/kazoemi-cli)
builds=(after)
if [ -n "${KAZOEMI_BEFORE:-}" ]; then
  clis[before]=$(cd "$KAZOEMI_BEFORE" && pwd)/src/cli/kazoemi-cli
  builds=(before after)
fi
for b in "${builds[@]}"; do
  [ -x "${clis[$b]}" ] || { echo "scaling.sh: ${clis[$b]} is missing" >&2; exit 2; }
done
[ -x "$benchtool" ] || { echo "scaling.sh: $benchtool is missing; build $build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kazoemi-scaling-XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$work/figures.txt
: >"$out"

# One run: "<milliseconds> <peak KiB>" of the command, in folder $1.
measure() {
  local dir=$1 start end
  shift
  start=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >/dev/null 2>&1) || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$work/time.txt")"
}

# Every build with every number of jobs, with and without the report, runs interleaved:
# lines "<corpus> <build> <jobs> <report|export> <ms> <KiB>".
survey() {
  local corpus=$1 dir=$2
  shift 2
  local r b jobs mode args
  for ((r = 0; r < runs; ++r)); do
    for jobs in 1 2 4 8 "$cores" default; do
      for mode in report export; do
        for b in "${builds[@]}"; do
          args=()
          [ "$jobs" != default ] && args+=(--jobs "$jobs")
          [ "$mode" = export ] && args+=(--export -)
          echo "$corpus $b $jobs $mode $(measure "$dir" "${clis[$b]}" "${args[@]}" "$@")" >>"$out"
        done
      done
    done
  done
}

if [ "$files" -gt 0 ]; then
  echo "scaling.sh: writing $files files (2,000 hard-linked)..." >&2
  mkdir -p "$work/many/d00"
  "$benchtool" corpus "$work/many/d00" 2000 22 >/dev/null
  for ((copy = 1; copy < files / 2000; ++copy)); do
    cp -al "$work/many/d00" "$work/many/d$(printf '%02d' "$copy")"
  done
  (cd "$work/many" && find . -type f | LC_ALL=C sort >"$work/many.list")
  (cd "$work/many" && xargs cat <"$work/many.list" >/dev/null)  # the page cache warm
  echo "many-bytes $(du -sb --count-links "$work/many" | cut -f1) $(tr -d '\n' <"$work/many.list" | wc -c)" >>"$out"
  echo "scaling.sh: the small files ($runs runs each)..." >&2
  survey many "$work/many" --files-from "$work/many.list"
  rm -rf "$work/many"
fi

if [ "$(find /usr/share/man -type f -name '*.gz' 2>/dev/null | wc -l)" -ge 1148 ]; then
  echo "scaling.sh: the 1,148 largest man pages ($runs runs each)..." >&2
  mkdir "$work/man"
  (cd /usr/share/man && find . -type f -name '*.gz' -printf '%s %p\n' | sort -k1,1nr -k2) >"$work/man.sizes"
  head -n 1148 "$work/man.sizes" |
    while read -r _ page; do
      name=${page#./}
      zcat "/usr/share/man/$page" >"$work/man/${name//\//_}" 2>/dev/null || true
    done
  (cd "$work/man" && find . -type f | LC_ALL=C sort >"$work/man.list")
  echo "man-bytes $(du -sb "$work/man" | cut -f1)" >>"$out"
  mapfile -t pages <"$work/man.list"
  (cd "$work/man" && cat "${pages[@]}" >/dev/null)
  for ((r = 0; r < runs; ++r)); do
    echo "man cat - - $(measure "$work/man" cat "${pages[@]}")" >>"$out"
  done
  survey man "$work/man" "${pages[@]}"
  rm -rf "$work/man"
fi

if [ "$big" = 1 ] && [ "$(df -Pk "$work" | awk 'NR == 2 { print $4 }')" -gt $((3 * 1024 * 1024)) ]; then
  echo "scaling.sh: one 1 GiB file ($runs runs each)..." >&2
  "$benchtool" big "$work/big.txt" 1024 >/dev/null
  "$benchtool" read "$work/big.txt" >/dev/null
  for ((r = 0; r < runs; ++r)); do
    for jobs in 1 2 4 8 "$cores"; do
      echo "big histogram $jobs - $(measure "$work" "$benchtool" histogram "$jobs" "$work/big.txt")" >>"$out"
    done
  done
  survey big "$work" "$work/big.txt"
  rm -f "$work/big.txt"
fi

python3 - "$out" "$cores" "${builds[@]}" <<'EOF'
import sys

path, cores, builds = sys.argv[1], sys.argv[2], sys.argv[3:]
best, sizes = {}, {}
for line in open(path):
    parts = line.split()
    if parts[0].endswith("-bytes"):
        sizes[parts[0]] = [int(p) for p in parts[1:]]
        continue
    corpus, build, jobs, mode, ms, kib = parts
    key = (corpus, build, jobs, mode)
    ms, kib = int(ms), int(kib) if kib.isdigit() else 0
    old = best.get(key)
    best[key] = (min(ms, old[0]), min(kib, old[1])) if old else (ms, kib)

titles = {
    "many": "62,000 small files (2,000 hard-linked), --files-from",
    "man": "the 1,148 largest man pages, decompressed",
    "big": "one 1 GiB file of generated prose",
}
jobs_list = ["1", "2", "4", "8", cores, "default"]
for corpus in ("many", "man", "big"):
    if not any(k[0] == corpus for k in best):
        continue
    size = sizes.get(f"{corpus}-bytes")
    extra = f" ({size[0] / 2**20:.0f} MiB" + (f", paths {size[1] / 2**20:.1f} MiB)" if len(size) > 1 else ")") if size else ""
    print()
    print(f"kazoemi-cli on {titles[corpus]}{extra}: best of the runs, ms / peak MiB")
    header = f"  {'--jobs':10}"
    for build in builds:
        header += f"{build + ', report':>20}{build + ', --export -':>20}"
    header += f"{'x --jobs 1':>12}"
    print(header)
    for jobs in jobs_list:
        row = f"  {jobs:10}"
        for build in builds:
            for mode in ("report", "export"):
                v = best.get((corpus, build, jobs, mode))
                row += f"{v[0]:>12} / {v[1] / 1024:5.1f}" if v else f"{'-':>20}"
        one = best.get((corpus, builds[-1], "1", "report"))
        this = best.get((corpus, builds[-1], jobs, "report"))
        row += f"{one[0] / this[0]:12.2f}" if one and this and this[0] else ""
        print(row)
    if corpus == "many" and size and len(size) > 1:
        j = int(cores)
        print(f"  (targets: {cores} jobs at least 6 x --jobs 1; peak under 64 MiB + 1 MiB a job + the paths,"
              f" {64 + j + size[1] / 2**20:.1f} MiB with {cores} jobs)")
    if corpus == "man":
        cat = best.get(("man", "cat", "-", "-"))
        default = best.get(("man", builds[-1], "default", "report"))
        two = best.get(("man", builds[-1], "2", "report"))
        if cat and default and two:
            print(f"  cat of the same files {cat[0]} ms; the default jobs {default[0] / cat[0]:.2f} x cat,"
                  f" {default[0] / two[0]:.2f} x --jobs 2 (targets: at most 1 x each)")
    if corpus == "big":
        print(f"  {'threads':10}{'histogram':>12}{'kazoemi':>12}{'ratio':>8}   (target: at most 1.5 with " + cores + ")")
        for jobs in jobs_list[:-1]:
            h = best.get(("big", "histogram", jobs, "-"))
            k = best.get(("big", builds[-1], jobs, "report"))
            if h and k:
                print(f"  {jobs:10}{h[0]:>12}{k[0]:>12}{k[0] / h[0]:8.2f}")
EOF
