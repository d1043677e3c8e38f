#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures how fast kazoemi surveys text and prints one table:
#   1. the scan against a plain 8-bit histogram and against glibc iconv (kazoemi_bench, 64 MiB of
#      generated prose, markup and ASCII, all in one run with random interleaving);
#   2. kazoemi-cli over a generated corpus of 2,000 files (about 100 MiB) against `cat` of the same
#      files and against a plain read of them through one reused buffer, with one job and with one
#      job per core; and the window (offscreen) from a drop of the same files to its filled table;
#   3. peak resident memory of kazoemi-cli surveying one 1 GiB file;
#   4. peak resident memory and time of kazoemi-cli over a corpus of 100,000 files (2,000 generated
#      ones of about 10 KiB, each hard-linked 50 times), named through --files-from, with the
#      default jobs, one job and 1024; and kazoemi.survey from Python (one job), before and after
#      report();
#   5. the window over a corpus like that of 4.: peak resident memory and time from the drop to the
#      filled table, against kazoemi-cli's time over the same paths;
#   6. the other input encodings: the same generated text in UTF-8, UTF-16, EUC-JP, ISO-2022-JP,
#      Shift_JIS-2004 and EUC-JIS-2004,
#      surveyed named and found (kazoemi_bench, characters per second), against the Shift-JIS scan
#      and against iconv decoding each to UTF-32, from the separate benchmarks and as measured in
#      turns within each iteration (BM_InTurns: on a shared host whose speed changes from minute to
#      minute, the ratios that hold); and the automatic choice against naming the
#      encoding, kazoemi-cli over the 2,000-file corpus in Shift-JIS and in UTF-8;
#   7. on the 2,000-file corpus: kazoemi-cli --save, kazoemi-cli merge, kazoemi.survey from Python
#      and kazoemi.dask.survey on a LocalCluster, against kazoemi-cli (bench/surveybench.py; needs
#      the build's Python module).
#   7b. kazoemi-cli compare of a survey of half the 2,000-file corpus against one of all of it;
#   7c. character n-grams: kazoemi-cli --ngrams 2 against the survey without, wall time and peak
#      memory (/usr/bin/time), on the 2,000-file corpus with the default jobs and one job, and on
#      one 1 GiB file of generated prose (unless KAZOEMI_BIG_REAL=0); the target is 2.5 times;
#   9. the result table of the dictionary corpus (KANJIDIC read as EUC-JP, some 6,500 rows): built
#      and exported in each layout, and Survey.table(); and kazoemi-cli's report over 20,000 small
#      files written for a UTF-8 terminal against Shift-JIS (bench/tablebench.py, which also
#      measures a build of an earlier commit by hand: it uses only options every version has).
#   8. one large file counted in parts: FileScanner on 256 MiB of generated prose with one job and
#      with two (kazoemi_bench, BM_OneLargeFile); with KAZOEMI_BIG=1 (by hand: it writes 1 GiB and
#      takes a few minutes), also kazoemi-cli --jobs 1 against --jobs 2 on one 1 GiB file of
#      generated prose, with the ratio and whether the outputs are identical.
#   8b. a 32 MiB generated work in Aozora Bunko's format surveyed by FileScanner as it is and
#      through its markup (--text aozora), in turns within each iteration (BM_AozoraInTurns);
#  11. the 2,000-file corpus as one .tar.gz, as one .zip and as 2,000 .zip files of one member:
#      kazoemi-cli over each against the extracted files and against `tar xzf -O` / `unzip -p` to
#      /dev/null, with one job and with one per core, and whether the tables are those of the
#      extracted files.
#  10. on the 2,000-file corpus: kazoemi-cli where for one common kana (の) and for one rare kanji
#      (鬱) against a survey of the same files, with one job and with one per core, and their peak
#      memory.
#  12. the window (offscreen, bench/windowbench.cpp) against kazoemi-cli with its default jobs on
#      the same input: a corpus of 20,000 small files (BM_WindowSurvey, drop to filled table) and
#      one 1 GiB file of prose (BM_WindowSurvey, and BM_WindowEventLoopGap: the longest the
#      window's event loop waits while the file is counted), with the window/CLI ratio.
#  13. kazoemi-cli with --jobs 1, 2, 4, 8, one per core and the default on 62,000 small files, on
#      the 1,148 largest man pages and on one 1 GiB file, against cat and a plain byte histogram
#      on as many threads, for this build and, with KAZOEMI_BEFORE, an earlier one
#      (bench/scaling.sh, which runs on its own too).
# Nothing here passes or fails; it is a measurement.
#
# Usage: bench/run.sh [BUILD_DIR]     (default: build-bench next to this folder's parent)
# Configure the build for measuring with
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
# (a build without the window, -DKAZOEMI_BUILD_GUI=OFF, leaves the window's line out)
# Environment:
#   KAZOEMI_BENCH_REPS   repetitions of each micro benchmark (default 5)
#   KAZOEMI_E2E_RUNS     timed runs of each end-to-end command (default 7)
#   KAZOEMI_BIG_REAL     1 (default) also surveys a real generated 1 GiB file, 0 skips it
#   KAZOEMI_MANY_FILES   files of the large corpus (default 100000, a multiple of 2,000; 0 skips it)
#   KAZOEMI_WINDOW_MANY_FILES  files of the window's large corpus (default KAZOEMI_MANY_FILES)
#   KAZOEMI_WINDOW_MANY_RUNS   runs of the window and of kazoemi-cli over it (default 3)
#   KAZOEMI_BIG          1 also times kazoemi-cli --jobs 1 against --jobs 2 on one 1 GiB file (7.)
#   KAZOEMI_BIG_MIB      the size of that file in MiB (default 1024)
#   KAZOEMI_BEFORE       a build folder of an earlier commit for 13. (see bench/scaling.sh)
#   KAZOEMI_SCALING      1 (default) runs 13., 0 skips it
#   KAZOEMI_WINDOW_VS_CLI  1 (default) runs 12., 0 skips it; KAZOEMI_WINDOW_VS_CLI_FILES the number of
#                        small files there (default 20000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
bench=$build/bench/kazoemi_bench
benchtool=$build/bench/kazoemi_benchtool
cli=$build/src/cli/kazoemi-cli
reps=${KAZOEMI_BENCH_REPS:-5}
runs=${KAZOEMI_E2E_RUNS:-7}
bigReal=${KAZOEMI_BIG_REAL:-1}
manyFiles=${KAZOEMI_MANY_FILES:-100000}
windowBench=$build/bench/kazoemi_window_bench

for program in "$bench" "$benchtool" "$cli"; do
  [ -x "$program" ] || { echo "run.sh: $program is missing; build $build first" >&2; exit 2; }
done
command -v python3 >/dev/null || { echo "run.sh: needs python3" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kazoemi-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=922957500  # a fixed report date, so outputs can be compared

cores=$(nproc)
model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
jobsOption=0
if "$cli" --help 2>/dev/null | grep -q -- '--jobs'; then
  jobsOption=1
fi
filesFromOption=0
if "$cli" --help 2>/dev/null | grep -q -- '--files-from'; then
  filesFromOption=1
fi

# --- 1. Micro benchmarks -------------------------------------------------------------------------
echo "run.sh: micro benchmarks ($reps repetitions)..." >&2
"$bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$work/micro.json" --benchmark_out_format=json >/dev/null

# --- 2. End to end over 2,000 files --------------------------------------------------------------
echo "run.sh: writing the 2,000-file corpus..." >&2
mkdir "$work/corpus"
"$benchtool" corpus "$work/corpus" 2000 100 >/dev/null
mapfile -t files < <(find "$work/corpus" -type f -name '*.txt' | sort)
corpusBytes=$(cat "${files[@]}" | wc -c)

# Milliseconds of wall time of one run of the command.
elapsedMs() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
catFiles() { cat "${files[@]}" >/dev/null; }
readFiles() { "$benchtool" read "${files[@]}" >/dev/null; }
cliFiles() { "$cli" "$@" "${files[@]}" >/dev/null; }

echo "run.sh: timing cat and kazoemi-cli ($runs runs each, interleaved)..." >&2
catFiles; cliFiles  # warm the page cache and the program
: >"$work/e2e.txt"
for ((r = 0; r < runs; ++r)); do
  echo "cat $(elapsedMs catFiles)" >>"$work/e2e.txt"
  echo "read $(elapsedMs readFiles)" >>"$work/e2e.txt"
  if [ "$jobsOption" = 1 ]; then
    echo "cli1 $(elapsedMs cliFiles --jobs 1)" >>"$work/e2e.txt"
    echo "cliN $(elapsedMs cliFiles --jobs "$cores")" >>"$work/e2e.txt"
  else
    echo "cli1 $(elapsedMs cliFiles)" >>"$work/e2e.txt"
  fi
done
# The automatic choice against the named encoding, one job, on the corpus and on its UTF-8 copy.
echo "run.sh: timing --input-encoding auto against the named encoding ($runs runs each)..." >&2
inputEncodingOption=0
if "$cli" --help 2>/dev/null | grep -q -- '--input-encoding'; then
  inputEncodingOption=1
  mkdir "$work/corpus-utf8"
  utf8Files=()
  for f in "${files[@]}"; do
    u="$work/corpus-utf8/${f#"$work/corpus/"}"
    mkdir -p "$(dirname "$u")"
    iconv -f CP932 -t UTF-8 "$f" >"$u"
    utf8Files+=("$u")
  done
  cliUtf8Files() { "$cli" "$@" "${utf8Files[@]}" >/dev/null; }
  cliUtf8Files --jobs 1 --input-encoding utf-8
  for ((r = 0; r < runs; ++r)); do
    echo "sjisNamed $(elapsedMs cliFiles --jobs 1 --input-encoding sjis)" >>"$work/auto.txt"
    echo "sjisAuto $(elapsedMs cliFiles --jobs 1 --input-encoding auto)" >>"$work/auto.txt"
    echo "utf8Named $(elapsedMs cliUtf8Files --jobs 1 --input-encoding utf-8)" >>"$work/auto.txt"
    echo "utf8Auto $(elapsedMs cliUtf8Files --jobs 1 --input-encoding auto)" >>"$work/auto.txt"
  done
fi

identical="--jobs not available"
if [ "$jobsOption" = 1 ]; then
  "$cli" --jobs 1 --log "$work/log1.txt" "${files[@]}" >"$work/out1.txt" 2>/dev/null || true
  "$cli" --jobs "$cores" --log "$work/logN.txt" "${files[@]}" >"$work/outN.txt" 2>/dev/null || true
  if cmp -s "$work/out1.txt" "$work/outN.txt" && cmp -s "$work/log1.txt" "$work/logN.txt"; then
    identical="identical"
  else
    identical="DIFFERENT"
  fi
fi

windowMs=""
if [ -x "$windowBench" ]; then
  # A drop of the same files on the window (offscreen) until its table is filled, in-process:
  # the program's start and end are not in it.
  echo "run.sh: timing the window (offscreen)..." >&2
  KAZOEMI_BENCH_CORPUS="$work/corpus" QT_QPA_PLATFORM=offscreen "$windowBench" \
    --benchmark_filter=BM_WindowSurvey --benchmark_repetitions=3 \
    --benchmark_out="$work/window.json" --benchmark_out_format=json >/dev/null 2>&1 || true
  windowMs=$(python3 - "$work/window.json" <<'EOF'
import json, statistics, sys
try:
    runs = [b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
            if b.get("run_type") == "iteration" and not b.get("error_occurred")]
    print(f"{statistics.median(runs):.0f}" if runs else "")
except (OSError, ValueError, KeyError):
    print("")
EOF
)
fi

# --- 3. Memory on a 1 GiB file -------------------------------------------------------------------
# Peak RSS in KiB and wall seconds of kazoemi-cli on one file.
peak() {
  # (time writes a line of its own first when the program's status is not 0)
  /usr/bin/time -f '%M %e' -o "$work/time.txt" "$cli" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time.txt"
}
# Text for the first 300 bytes, which the text check reads, then zeros (a hole, read as zeros).
for ((line = 0; line < 8; ++line)); do
  printf 'A line of plain text, so that the file passes the text check.\n'
done >"$work/sparse.txt"
truncate -s 1G "$work/sparse.txt"
"$benchtool" read "$work/sparse.txt" >/dev/null  # the kernel fills the hole's pages once, here
: >"$work/memory.txt"
echo "sparse-default $(peak "$work/sparse.txt")" >>"$work/memory.txt"
if [ "$jobsOption" = 1 ]; then
  echo "sparse-jobs1 $(peak --jobs 1 "$work/sparse.txt")" >>"$work/memory.txt"
fi
rm -f "$work/sparse.txt"
if [ "$bigReal" = 1 ] && [ "$(df -Pk "$work" | awk 'NR == 2 { print $4 }')" -gt $((3 * 1024 * 1024)) ]; then
  echo "run.sh: writing a 1 GiB file of prose..." >&2
  "$benchtool" big "$work/big.txt" 1024
  "$benchtool" read "$work/big.txt" >/dev/null
  echo "prose-default $(peak "$work/big.txt")" >>"$work/memory.txt"
  rm -f "$work/big.txt"
fi

# --- 4. Memory over many files --------------------------------------------------------------------
# The paths are relative ("./d00/0000-prose.txt"), the same bytes whichever way they are passed:
# through --files-from, or, for a build without it, on the command line (with room made for them).
: >"$work/many.txt"
if [ "$manyFiles" -gt 0 ]; then
  echo "run.sh: writing a corpus of $manyFiles files (2,000 files hard-linked)..." >&2
  mkdir -p "$work/many/d00"
  "$benchtool" corpus "$work/many/d00" 2000 20 >/dev/null
  for ((copy = 1; copy < manyFiles / 2000; ++copy)); do
    cp -al "$work/many/d00" "$work/many/d$(printf '%02d' "$copy")"
  done
  (cd "$work/many" && find . -type f | LC_ALL=C sort >"$work/many.list")
  listBytes=$(tr -d '\n' <"$work/many.list" | wc -c)
  manyBytes=$(( $(du -sb --count-links "$work/many" | cut -f1) ))
  manyPeak() {
    if [ "$filesFromOption" = 1 ]; then
      (cd "$work/many" && /usr/bin/time -f '%M %e' -o "$work/time.txt" "$cli" "$@" --files-from "$work/many.list" \
        >/dev/null 2>&1) || true
    else
      (cd "$work/many" && { ulimit -s unlimited 2>/dev/null || true; } && mapfile -t manyPaths <"$work/many.list" &&
        /usr/bin/time -f '%M %e' -o "$work/time.txt" "$cli" "$@" "${manyPaths[@]}" >/dev/null 2>&1) || true
    fi
    tail -n 1 "$work/time.txt"
  }
  (cd "$work/many" && xargs cat <"$work/many.list" >/dev/null)  # warm the page cache
  echo "files $manyFiles $(wc -l <"$work/many.list") $listBytes $manyBytes" >>"$work/many.txt"
  echo "many-default $(manyPeak)" >>"$work/many.txt"
  if [ "$jobsOption" = 1 ]; then
    echo "many-jobs1 $(manyPeak --jobs 1)" >>"$work/many.txt"
    # Jobs far beyond the cores: no more threads, nor their buffers, than twice the cores.
    echo "many-jobs1024 $(manyPeak --jobs 1024)" >>"$work/many.txt"
  fi
  # The Python module over the same files, one job: what a survey keeps (its record and counts,
  # no report lines), and the peak once report() has made the report's text.
  if [ -d "$build/python/kazoemi" ]; then
    for asked in survey report; do
      (cd "$work/many" && PYTHONPATH=$build/python /usr/bin/time -f '%M %e' -o "$work/time.txt" /usr/bin/python3 -c '
import sys, kazoemi
s = kazoemi.survey(open(sys.argv[1]).read().splitlines(), jobs=1)
if sys.argv[2] == "report":
    s.report()' "$work/many.list" "$asked" >/dev/null 2>&1) || true
      echo "many-python-$asked $(tail -n 1 "$work/time.txt")" >>"$work/many.txt"
    done
  fi
  rm -rf "$work/many"
fi

# --- The table -----------------------------------------------------------------------------------
python3 - "$work/micro.json" "$work/e2e.txt" "$work/memory.txt" "$cores" "$model" "$corpusBytes" \
  "$identical" "$windowMs" "$jobsOption" "$work/many.txt" "$filesFromOption" "$work/auto.txt" "$inputEncodingOption" <<'EOF'
import json, statistics, sys

micro_path, e2e_path, memory_path, cores, model, corpus_bytes, identical, window_ms, jobs_option = sys.argv[1:10]
many_path, files_from_option, auto_path, input_encoding_option = sys.argv[10:14]
cores = int(cores)
data = json.load(open(micro_path))
rates = {}
chars = {}
turns = {}
for b in data["benchmarks"]:
    if b.get("run_type") != "iteration" or b.get("error_occurred"):
        continue
    if "bytes_per_second" in b:
        rates.setdefault(b["run_name"], []).append(b["bytes_per_second"])
    if "chars_per_second" in b:
        chars.setdefault(b["run_name"], []).append(b["chars_per_second"])
    if "x_iconv" in b:
        turns.setdefault(b["run_name"], []).append((b["x_sjis"], b["x_iconv"]))
median = {name: statistics.median(values) for name, values in rates.items()}
median_chars = {name: statistics.median(values) for name, values in chars.items()}
# The ratios measured in turns (BM_InTurns): the median of each, and the lowest.
median_turns = {name: tuple(statistics.median(v[i] for v in values) for i in range(2)) for name, values in turns.items()}
lowest_turns = {name: tuple(min(v[i] for v in values) for i in range(2)) for name, values in turns.items()}
kinds = ["prose", "markup", "ascii"]
ctx = data["context"]

print(f"kazoemi benchmarks: {cores} cores, {model}, load average at start "
      f"{', '.join(f'{x:.2f}' for x in ctx.get('load_avg', []))}")
print()
print(f"Scan speed, MB/s (10^6 bytes/s), 64 MiB per kind, median of {len(next(iter(rates.values())))} repetitions")
print(f"  {'':34}" + "".join(f"{k:>10}" for k in kinds))
rows = [("scan (Feed + FoldInto)", "BM_Scan"),
        ("  same, AVX2 loop", "BM_ScanAvx2"),
        ("  same, portable loop", "BM_ScanPortable"),
        ("scan as 50 KiB files", "BM_ScanSmallFiles"),
        ("8-bit histogram", "BM_Histogram8"),
        ("iconv CP932 -> UTF-32", "BM_Iconv")]
def cell(name, k):
    value = median.get(f"{name}/{k}")
    return f"{value / 1e6:10.0f}" if value else f"{'-':>10}"
for label, name in rows:
    print(f"  {label:34}" + "".join(cell(name, k) for k in kinds))
def ratio(a, b, k):
    x, y = median.get(f"{a}/{k}"), median.get(f"{b}/{k}")
    return x / y if x and y else float("nan")
print(f"  {'scan / histogram':34}" + "".join(f"{ratio('BM_Scan', 'BM_Histogram8', k):10.2f}" for k in kinds)
      + "   (target >= 1.00, 0.75, 1.00)")
print(f"  {'scan / iconv':34}" + "".join(f"{ratio('BM_Scan', 'BM_Iconv', k):10.2f}" for k in kinds)
      + "   (target >= 4)")

times = {}
for line in open(e2e_path):
    name, ms = line.split()
    times.setdefault(name, []).append(int(ms))
t = {name: statistics.median(v) for name, v in times.items()}
mbs = lambda ms: int(corpus_bytes) / (ms / 1000) / 1e6
print()
print(f"End to end: 2,000 files, {int(corpus_bytes) / 2**20:.1f} MiB, warm page cache, "
      f"median of {len(times['cat'])} runs")
print(f"  {'':34}{'ms':>8}{'MB/s':>8}{'x cat':>8}{'x read':>8}")
def row(label, ms, note=""):
    print(f"  {label:34}{ms:8.0f}{mbs(ms):8.0f}{ms / t['cat']:8.2f}{ms / t['read']:8.2f}{note}")
row("cat FILES > /dev/null", t["cat"])
row("read FILES, one reused buffer", t["read"])
row("kazoemi-cli --jobs 1" if jobs_option == "1" else "kazoemi-cli (one job, no --jobs)", t["cli1"],
    "   (target: at most 2.00 x cat)")
if "cliN" in t:
    row(f"kazoemi-cli --jobs {cores} (default)", t["cliN"], f"   speed-up {t['cli1'] / t['cliN']:.2f} over --jobs 1")
print(f"  {'report and log, --jobs N vs 1':34}{identical}")
if window_ms:
    cli = [f"{float(window_ms) / t['cli1']:.2f} x --jobs 1"]
    if "cliN" in t:
        cli.append(f"{float(window_ms) / t['cliN']:.2f} x --jobs {cores}")
    row("window, drop to filled table", float(window_ms),
        f"   {', '.join(cli)} (target: at most 3 x the CLI)")
else:
    print(f"  {'window':34}not measured (build with the window to time it)")

print()
print("Memory: kazoemi-cli on one 1 GiB file (peak resident set, /usr/bin/time)")
labels = {"sparse-default": "sparse file (300 bytes of text, then zeros), default jobs",
          "sparse-jobs1": "sparse file, --jobs 1",
          "prose-default": "generated prose, default jobs"}
for line in open(memory_path):
    parts = line.split()
    if len(parts) < 3:
        print(f"  {labels.get(parts[0], parts[0]):58} failed")
        continue
    name, kib, seconds = parts[0], int(parts[1]), float(parts[2])
    speed = f"  {2**30 / seconds / 1e6:6.0f} MB/s" if seconds > 0 else ""
    print(f"  {labels.get(name, name):58}{kib / 1024:7.1f} MiB  {seconds:6.2f} s{speed}   (target < 64 MiB)")

many = [line.split() for line in open(many_path)]
if many:
    _, files, listed, list_bytes, corpus = many[0]
    list_bytes = int(list_bytes)
    how = "--files-from" if files_from_option == "1" else "paths on the command line"
    print()
    print(f"Memory: kazoemi-cli over {int(listed):,} files ({int(corpus) / 2**20:.0f} MiB, 2,000 files hard-linked), "
          f"{how}; paths {list_bytes / 2**20:.1f} MiB")
    labels = {"many-default": "default jobs", "many-jobs1": "--jobs 1",
              "many-jobs1024": "--jobs 1024 (threads: twice the cores at most)",
              "many-python-survey": "kazoemi.survey(jobs=1) from Python",
              "many-python-report": "kazoemi.survey(jobs=1) from Python, then report()"}
    target = 64 + list_bytes / 2**20
    for parts in many[1:]:
        if len(parts) < 3:
            print(f"  {labels.get(parts[0], parts[0]):58} failed")
            continue
        name, kib, seconds = parts[0], int(parts[1]), float(parts[2])
        print(f"  {labels.get(name, name):58}{kib / 1024:7.1f} MiB  {seconds:6.2f} s"
              + ("" if name.startswith("many-python") else f"   (target < {target:.1f} MiB: 64 MiB + the paths)"))

encodings = [("Shift-JIS", "sjis", 1.0), ("UTF-8", "utf8", 0.75), ("UTF-16LE", "utf16le", 0.5),
             ("UTF-16BE", "utf16be", 0.5), ("EUC-JP", "eucjp", 0.75), ("ISO-2022-JP", "iso2022jp", 0.5),
             ("Shift_JIS-2004", "sjis2004", 0.75), ("EUC-JIS-2004", "eucjis2004", 0.75)]
if median_chars:
    for kind in ["prose", "markup"]:
        sjis = median_chars.get(f"BM_ScanEncoded/{kind}_sjis")
        print()
        print(f"Input encodings, {kind}: the same text in each, 10^6 characters/s"
              f" (Shift-JIS scan: {sjis / 1e6:.0f})" if sjis else f"Input encodings, {kind}: not measured")
        print(f"  {'':14}{'named':>8}{'auto':>8}{'iconv':>8}{'x sjis':>8}{'x iconv':>9}{'auto/named':>11}"
              f"{'in turns: x sjis':>18}{'x iconv':>9}{'(lowest)':>17}")
        for name, key, target in encodings:
            named = median_chars.get(f"BM_ScanEncoded/{kind}_{key}")
            auto = median_chars.get(f"BM_ScanEncodedAuto/{kind}_{key}")
            iconv = median_chars.get(f"BM_IconvEncoded/{kind}_{key}")
            if not named:
                continue
            fmt = lambda v: f"{v / 1e6:8.0f}" if v else f"{'-':>8}"
            xs = f"{named / sjis:8.2f}" if sjis else f"{'-':>8}"
            xi = f"{named / iconv:9.2f}" if iconv else f"{'-':>9}"
            an = f"{named / auto:11.2f}" if auto else f"{'-':>11}"
            t = median_turns.get(f"BM_InTurns/{kind}_{key}")
            low = lowest_turns.get(f"BM_InTurns/{kind}_{key}")
            tt = f"{t[0]:18.2f}{t[1]:9.2f}   ({low[0]:.2f}, {low[1]:.2f})" if t else f"{'-':>18}{'-':>9}{'':17}"
            print(f"  {name:14}{fmt(named)}{fmt(auto)}{fmt(iconv)}{xs}{xi}{an}{tt}"
                  f"   (targets: x sjis >= {target}, x iconv >= 4)")
        bare = median_chars.get(f"BM_Histogram16/{kind}")
        if bare:
            print(f"  {'bare count':14}{bare / 1e6:8.0f}   (one increment per UTF-16 unit, nothing else:"
                  " the most a count of this text can do)")
aozora = [b for b in data["benchmarks"]
          if b.get("run_type") == "iteration" and b["run_name"] == "BM_AozoraInTurns" and "x_plain" in b]
if aozora:
    print()
    print("A 32 MiB work in Aozora Bunko's format (FileScanner, in turns), MB/s")
    print(f"  {'--text plain':34}{statistics.median(b['plain_MBps'] for b in aozora):10.0f}")
    print(f"  {'--text aozora':34}{statistics.median(b['aozora_MBps'] for b in aozora):10.0f}"
          f"   {statistics.median(b['x_plain'] for b in aozora):.1f} times as long")
one = median.get("BM_OneLargeFile/jobs:1/real_time")
two = median.get("BM_OneLargeFile/jobs:2/real_time")
if one and two:
    print()
    print("One large file (256 MiB of prose, FileScanner), MB/s")
    print(f"  {'1 job':34}{one / 1e6:10.0f}")
    print(f"  {'2 jobs, counted in parts':34}{two / 1e6:10.0f}   speed-up {two / one:.2f}")
if input_encoding_option == "1":
    auto_times = {}
    for line in open(auto_path):
        name, ms = line.split()
        auto_times.setdefault(name, []).append(int(ms))
    a = {name: statistics.median(v) for name, v in auto_times.items()}
    print()
    print(f"Automatic choice on the 2,000-file corpus, --jobs 1, median of {len(auto_times['sjisNamed'])} runs, ms")
    print(f"  {'':34}{'named':>8}{'auto':>8}{'auto/named':>11}")
    print(f"  {'Shift-JIS corpus':34}{a['sjisNamed']:8.0f}{a['sjisAuto']:8.0f}{a['sjisAuto'] / a['sjisNamed']:11.3f}"
          "   (target <= 1.05)")
    print(f"  {'the same in UTF-8':34}{a['utf8Named']:8.0f}{a['utf8Auto']:8.0f}{a['utf8Auto'] / a['utf8Named']:11.3f}"
          "   (target <= 1.05)")
EOF

# --- 5. The window over many files ---------------------------------------------------------------
# A corpus like that of 4., surveyed by the window (offscreen, in-process, from the drop to the
# filled table; one run per process, so the process's peak resident set is that run's) and by
# kazoemi-cli over the same relative paths, runs interleaved. The report's size is that of the
# tool's standard output: the same lines the window's report memo holds, each with its line end.
windowManyFiles=${KAZOEMI_WINDOW_MANY_FILES:-$manyFiles}
windowManyRuns=${KAZOEMI_WINDOW_MANY_RUNS:-3}
if [ -x "$windowBench" ] && [ "$windowManyFiles" -gt 0 ]; then
  echo "run.sh: the window and kazoemi-cli over $windowManyFiles files ($windowManyRuns runs each)..." >&2
  wmany=$work/wmany
  mkdir -p "$wmany/d00"
  "$benchtool" corpus "$wmany/d00" 2000 20 >/dev/null
  for ((copy = 1; copy < windowManyFiles / 2000; ++copy)); do
    cp -al "$wmany/d00" "$wmany/d$(printf '%02d' "$copy")"
  done
  (cd "$wmany" && find . -type f | LC_ALL=C sort >"$work/wmany.list")
  (cd "$wmany" && xargs cat <"$work/wmany.list" >/dev/null)  # warm the page cache
  cliMany() {
    if [ "$filesFromOption" = 1 ]; then
      (cd "$wmany" && "$cli" "$@" --files-from "$work/wmany.list")
    else
      (cd "$wmany" && { ulimit -s unlimited 2>/dev/null || true; } && mapfile -t manyPaths <"$work/wmany.list" &&
        "$cli" "$@" "${manyPaths[@]}")
    fi
  }
  windowMany() {
    (cd "$wmany" && KAZOEMI_BENCH_LIST="$work/wmany.list" QT_QPA_PLATFORM=offscreen \
      /usr/bin/time -f '%M' -o "$work/wtime.txt" "$windowBench" --benchmark_filter='^BM_WindowSurveyList/' \
      --benchmark_out="$work/wrun.json" --benchmark_out_format=json >/dev/null 2>&1) || true
    python3 - "$work/wrun.json" <<'PYEOF'
import json, sys
try:
    runs = [b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"] if not b.get("error_occurred")]
    print(f"{runs[0]:.0f}" if runs else "-")
except (OSError, ValueError, KeyError):
    print("-")
PYEOF
  }
  reportBytes=$( (cliMany 2>/dev/null || true) | wc -c)
  : >"$work/wmany.txt"
  for ((r = 0; r < windowManyRuns; ++r)); do
    echo "cliN $(elapsedMs cliMany)" >>"$work/wmany.txt"
    if [ "$jobsOption" = 1 ]; then
      echo "cli1 $(elapsedMs cliMany --jobs 1)" >>"$work/wmany.txt"
    fi
    windowRunMs=$(windowMany)
    echo "window $windowRunMs $(tail -n 1 "$work/wtime.txt" 2>/dev/null || echo -)" >>"$work/wmany.txt"
  done
  rm -rf "$wmany"

  python3 - "$work/wmany.txt" "$windowManyFiles" "$reportBytes" "$cores" "$jobsOption" <<'PYEOF'
import statistics, sys

path, files, report_bytes, cores, jobs_option = sys.argv[1:6]
report_mib = int(report_bytes) / 2**20
cli, window_ms, window_kib = {}, [], []
for line in open(path):
    parts = line.split()
    if parts[0] == "window":
        if parts[1] != "-":
            window_ms.append(float(parts[1]))
        if parts[2] != "-":
            window_kib.append(int(parts[2]))
    else:
        cli.setdefault(parts[0], []).append(int(parts[1]))
print()
print(f"The window over {int(files):,} files (2,000 files hard-linked), median of {len(cli['cliN'])} runs; "
      f"report {report_mib:.1f} MiB")
cli_n = statistics.median(cli["cliN"])
print(f"  {'kazoemi-cli (default jobs, ' + cores + ' cores)':46}{cli_n:9.0f} ms")
if "cli1" in cli:
    print(f"  {'kazoemi-cli --jobs 1':46}{statistics.median(cli['cli1']):9.0f} ms")
if window_ms:
    ms = statistics.median(window_ms)
    ratios = [f"{ms / cli_n:.2f} x default jobs"]
    if "cli1" in cli:
        ratios.append(f"{ms / statistics.median(cli['cli1']):.2f} x --jobs 1")
    print(f"  {'window, drop to filled table':46}{ms:9.0f} ms   {', '.join(ratios)} (target: at most 2 x the CLI)")
else:
    print(f"  {'window, drop to filled table':46}failed")
if window_kib:
    mib = statistics.median(window_kib) / 1024
    print(f"  {'window, peak resident set':46}{mib:9.1f} MiB  "
          f"(target < {2 * report_mib + 150:.1f} MiB: 2 x the report + 150 MiB)")
PYEOF
fi

# --- 7. Saved surveys, Python and Dask ------------------------------------------------------------
if [ -d "$build/python/kazoemi" ] && [ "$jobsOption" = 1 ]; then
  echo "run.sh: timing saved surveys, Python and Dask ($runs runs each)..." >&2
  printf '%s\n' "${files[@]}" >"$work/corpus.list"
  /usr/bin/python3 "$root/bench/surveybench.py" "$cli" "$build/python" "$work/corpus.list" "$runs" "$cores" \
    2>/dev/null || echo "run.sh: bench/surveybench.py failed" >&2
fi

# --- 7b. Two saved surveys compared (keyness) -------------------------------------------------------
if "$cli" compare --help >/dev/null 2>&1; then
  echo "run.sh: timing kazoemi-cli compare ($runs runs)..." >&2
  half=$(( ${#files[@]} / 2 ))
  "$cli" "${files[@]:0:$half}" --save "$work/study.kzs" >/dev/null 2>&1 || true
  "$cli" "${files[@]}" --save "$work/reference.kzs" >/dev/null 2>&1 || true
  : >"$work/compare.times"
  for ((r = 0; r < runs; ++r)); do
    elapsedMs "$cli" compare "$work/study.kzs" "$work/reference.kzs" >>"$work/compare.times"
  done
  rows=$("$cli" compare "$work/study.kzs" "$work/reference.kzs" --no-header | wc -l)
  python3 - "$work/compare.times" "$half" "${#files[@]}" "$rows" <<'PYEOF'
import statistics, sys
times = [int(line) for line in open(sys.argv[1])]
print()
print(f"kazoemi-cli compare, a survey of {sys.argv[2]} files against one of {sys.argv[3]}, {sys.argv[4]} rows")
print(f"  {'median of ' + str(len(times)) + ' runs':34}{statistics.median(times):8.0f} ms   (target < 500 ms)")
PYEOF
fi

# --- 7c. Character n-grams ------------------------------------------------------------------------
if "$cli" --help 2>/dev/null | grep -q -- '--ngrams'; then
  echo "run.sh: timing --ngrams 2 against the survey without ($runs runs each, interleaved)..." >&2
  printf '%s\n' "${files[@]}" >"$work/ngram.list"
  # Seconds and peak KiB of one run, as /usr/bin/time -f "%e s %M KB" gives them.
  timed() {
    /usr/bin/time -f '%e %M' -o "$work/ngram-time.txt" "$cli" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/ngram-time.txt"
  }
  : >"$work/ngram.times"
  "$cli" --ngrams 2 --files-from "$work/ngram.list" >/dev/null 2>&1 || true  # warm the page cache
  for ((r = 0; r < runs; ++r)); do
    echo "corpus/plain/default $(timed --files-from "$work/ngram.list")" >>"$work/ngram.times"
    echo "corpus/ngrams/default $(timed --ngrams 2 --files-from "$work/ngram.list")" >>"$work/ngram.times"
    echo "corpus/plain/jobs1 $(timed --jobs 1 --files-from "$work/ngram.list")" >>"$work/ngram.times"
    echo "corpus/ngrams/jobs1 $(timed --jobs 1 --ngrams 2 --files-from "$work/ngram.list")" >>"$work/ngram.times"
  done
  if [ "$bigReal" = 1 ] && [ "$(df -Pk "$work" | awk 'NR == 2 { print $4 }')" -gt $((3 * 1024 * 1024)) ]; then
    echo "run.sh: writing a 1 GiB file of prose for the n-grams..." >&2
    "$benchtool" big "$work/ngram-big.txt" 1024
    "$benchtool" read "$work/ngram-big.txt" >/dev/null
    for ((r = 0; r < 3; ++r)); do
      echo "big/plain/default $(timed "$work/ngram-big.txt")" >>"$work/ngram.times"
      echo "big/ngrams/default $(timed --ngrams 2 "$work/ngram-big.txt")" >>"$work/ngram.times"
    done
    rm -f "$work/ngram-big.txt"
  fi
  python3 - "$work/ngram.times" <<'PYEOF'
import collections, statistics, sys
seconds = collections.defaultdict(list)
kib = collections.defaultdict(list)
for line in open(sys.argv[1]):
    name, s, k = line.split()
    seconds[name].append(float(s))
    kib[name].append(int(k))
print()
print("Character n-grams, kazoemi-cli --ngrams 2 against the survey without (median wall time, "
      "peak memory; target at most 2.5 times)")
for what, label in (("corpus", "2,000 files"), ("big", "one 1 GiB file")):
    for jobs in ("default", "jobs1"):
        plain, ngrams = f"{what}/plain/{jobs}", f"{what}/ngrams/{jobs}"
        if plain not in seconds or ngrams not in seconds:
            continue
        p, n = statistics.median(seconds[plain]), statistics.median(seconds[ngrams])
        ratio = f"{n / p:5.2f} x" if p > 0 else "    - "
        jobsText = "default jobs" if jobs == "default" else "--jobs 1"
        print(f"  {label + ', ' + jobsText:34}{p:7.2f} s {max(kib[plain]) / 1024:7.0f} MiB  ->"
              f"{n:7.2f} s {max(kib[ngrams]) / 1024:7.0f} MiB   {ratio}")
PYEOF
fi

# --- 9. The result table and the report for a terminal ---------------------------------------------
if [ -r /usr/share/edict/kanjidic ] && [ "$filesFromOption" = 1 ]; then
  echo "run.sh: timing the result table and the UTF-8 report ($runs runs each)..." >&2
  pythonDir=-
  [ -d "$build/python/kazoemi" ] && pythonDir=$build/python
  /usr/bin/python3 "$root/bench/tablebench.py" "$cli" "$pythonDir" "$runs" \
    || echo "run.sh: bench/tablebench.py failed" >&2
fi

# --- 10. where against a survey of the same files -------------------------------------------------
if "$cli" where --help >/dev/null 2>&1; then
  echo "run.sh: timing kazoemi-cli where against the survey ($runs runs each)..." >&2
  : >"$work/where.txt"
  for ((r = 0; r < runs; ++r)); do
    for jobs in 1 "$cores"; do
      echo "survey/$jobs $(elapsedMs cliFiles --jobs "$jobs")" >>"$work/where.txt"
      echo "kana/$jobs $(elapsedMs "$cli" where の --jobs "$jobs" "${files[@]}")" >>"$work/where.txt"
      echo "kanji/$jobs $(elapsedMs "$cli" where 鬱 --jobs "$jobs" "${files[@]}")" >>"$work/where.txt"
    done
  done
  whereKana=$("$cli" where の "${files[@]}" | wc -l)
  whereKanji=$("$cli" where 鬱 "${files[@]}" | wc -l)
  whereMem=$(peak where の --jobs "$cores" "${files[@]}" | cut -d' ' -f1)
  surveyMem=$(peak --jobs "$cores" "${files[@]}" | cut -d' ' -f1)
  python3 - "$work/where.txt" "$cores" "$whereKana" "$whereKanji" "$whereMem" "$surveyMem" <<'PYEOF'
import statistics, sys

path, cores, kana, kanji, where_mem, survey_mem = sys.argv[1:]
times = {}
for line in open(path):
    name, ms = line.split()
    times.setdefault(name, []).append(int(ms))
t = {name: statistics.median(v) for name, v in times.items()}
print()
print(f"kazoemi-cli where on the 2,000-file corpus, median of {len(times['survey/1'])} runs, ms "
      f"(の: {kana} occurrences, 鬱: {kanji})")
for jobs in ("1", cores):
    s = t[f"survey/{jobs}"]
    print(f"  {'survey --jobs ' + jobs:34}{s:8.0f}")
    for name, label in (("kana", "where の"), ("kanji", "where 鬱")):
        w = t[f"{name}/{jobs}"]
        print(f"  {label + ' --jobs ' + jobs:34}{w:8.0f}   {w / s if s else 0:5.2f} x the survey")
print(f"  {'peak memory, where の / survey':34}{where_mem:>8} / {survey_mem} KiB")
PYEOF
fi

# --- 11. Archives ------------------------------------------------------------------------------------
# The corpus of 2. as one .tar.gz and one .zip: a survey of each archive costs its decompression
# plus the scan; `tar xzf -O` and `unzip -p` to /dev/null are the decompression alone.
if command -v zip >/dev/null && command -v unzip >/dev/null; then
  echo "run.sh: timing archives of the 2,000-file corpus ($runs runs each)..." >&2
  (cd "$work/corpus" && find . -type f -name '*.txt' | LC_ALL=C sort | tar cf - -T - | gzip -6 >"$work/corpus.tar.gz")
  (cd "$work/corpus" && find . -type f -name '*.txt' | LC_ALL=C sort | zip -q -6 "$work/corpus.zip" -@)
  archiveTable() { "$cli" --jobs 1 --export - --format tab --items char,count,docs "$@" 2>/dev/null; }
  archivesSame=DIFFERENT
  if cmp -s <(archiveTable "$work/corpus.tar.gz") <(archiveTable "${files[@]}") &&
    cmp -s <(archiveTable "$work/corpus.zip") <(archiveTable "${files[@]}"); then
    archivesSame=identical
  fi
  # The corpus as 2,000 ZIP files of one member each, as Aozora Bunko gives its works.
  mkdir "$work/zips"
  python3 - "$work/zips" "${files[@]}" <<'PYEOF'
import os, sys, zipfile
for i, path in enumerate(sys.argv[2:]):
    with zipfile.ZipFile(os.path.join(sys.argv[1], f"{i:04d}.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.write(path, os.path.basename(path))
PYEOF
  : >"$work/archives.txt"
  for ((r = 0; r < runs; ++r)); do
    echo "zips1 $(elapsedMs "$cli" --jobs 1 -r "$work/zips")" >>"$work/archives.txt"
    echo "zipsN $(elapsedMs "$cli" --jobs "$cores" -r "$work/zips")" >>"$work/archives.txt"
    echo "untar $(elapsedMs tar xzf "$work/corpus.tar.gz" -O)" >>"$work/archives.txt"
    echo "unzip $(elapsedMs unzip -p "$work/corpus.zip")" >>"$work/archives.txt"
    echo "files1 $(elapsedMs cliFiles --jobs 1)" >>"$work/archives.txt"
    echo "tgz1 $(elapsedMs "$cli" --jobs 1 "$work/corpus.tar.gz")" >>"$work/archives.txt"
    echo "zip1 $(elapsedMs "$cli" --jobs 1 "$work/corpus.zip")" >>"$work/archives.txt"
    echo "filesN $(elapsedMs cliFiles --jobs "$cores")" >>"$work/archives.txt"
    echo "tgzN $(elapsedMs "$cli" --jobs "$cores" "$work/corpus.tar.gz")" >>"$work/archives.txt"
    echo "zipN $(elapsedMs "$cli" --jobs "$cores" "$work/corpus.zip")" >>"$work/archives.txt"
  done
  python3 - "$work/archives.txt" "$cores" "$archivesSame" "$(stat -c %s "$work/corpus.tar.gz")" \
    "$(stat -c %s "$work/corpus.zip")" <<'PYEOF'
import statistics, sys

path, cores, same, tgz, zipped = sys.argv[1:6]
times = {}
for line in open(path):
    name, ms = line.split()
    times.setdefault(name, []).append(int(ms))
t = {name: statistics.median(v) for name, v in times.items()}
print()
print(f"Archives of the 2,000-file corpus (.tar.gz {int(tgz) / 2**20:.1f} MiB, .zip {int(zipped) / 2**20:.1f} MiB), "
      f"median of {len(times['untar'])} runs, ms; tables {same} to the extracted files'")
print(f"  {'':34}{'--jobs 1':>10}{'--jobs ' + cores:>10}")
print(f"  {'extracted files':34}{t['files1']:10.0f}{t['filesN']:10.0f}")
print(f"  {'.tar.gz':34}{t['tgz1']:10.0f}{t['tgzN']:10.0f}   tar xzf -O: {t['untar']:.0f}")
print(f"  {'.zip':34}{t['zip1']:10.0f}{t['zipN']:10.0f}   unzip -p: {t['unzip']:.0f}")
print(f"  {'2,000 .zip files of one member':34}{t['zips1']:10.0f}{t['zipsN']:10.0f}")
PYEOF
  rm -rf "$work/corpus.tar.gz" "$work/corpus.zip" "$work/zips"
fi

# --- 12. The window against kazoemi-cli: many small files, one 1 GiB file ------------------------
# Each input timed both ways, runs interleaved: kazoemi-cli with its default jobs (the process from
# start to end) and the window in-process from the drop to its filled table (median of
# BM_WindowSurvey's repetitions). The window's figure leaves out the program's start, which the
# CLI's includes, so the ratio is if anything kind to the CLI.
if [ -x "$windowBench" ] && [ "${KAZOEMI_WINDOW_VS_CLI:-1}" = 1 ] && [ "$jobsOption" = 1 ]; then
  vsFiles=${KAZOEMI_WINDOW_VS_CLI_FILES:-20000}
  echo "run.sh: the window against kazoemi-cli on $vsFiles files and on one 1 GiB file..." >&2
  mkdir "$work/vs-many" "$work/vs-big"
  "$benchtool" corpus "$work/vs-many" "$vsFiles" 119 >/dev/null
  find "$work/vs-many" -type f -name '*.txt' | LC_ALL=C sort >"$work/vs-many.list"
  "$benchtool" big "$work/vs-big/big.txt" 1024 >/dev/null
  "$benchtool" read "$work/vs-big/big.txt" >/dev/null  # warm the page cache
  (xargs cat <"$work/vs-many.list" >/dev/null)
  vsCliMany() {
    if [ "$filesFromOption" = 1 ]; then
      "$cli" --files-from "$work/vs-many.list" >/dev/null
    else
      xargs "$cli" <"$work/vs-many.list" >/dev/null
    fi
  }
  vsCliBig() { "$cli" "$work/vs-big/big.txt" >/dev/null; }
  # The median real time, ms, of one benchmark of the window's, or "-".
  vsWindow() {
    local corpus=$1 filter=$2 out=$work/vs-window.json
    KAZOEMI_BENCH_CORPUS=$corpus KAZOEMI_BENCH_BIGFILE="$work/vs-big/big.txt" QT_QPA_PLATFORM=offscreen \
      "$windowBench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
      --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1 || true
    python3 - "$out" "${3:-real_time}" <<'PYEOF'
import json, statistics, sys
try:
    values = [b[sys.argv[2]] for b in json.load(open(sys.argv[1]))["benchmarks"]
              if b.get("run_type") == "iteration" and not b.get("error_occurred")]
    print(f"{statistics.median(values):.1f}" if values else "-")
except (OSError, ValueError, KeyError):
    print("-")
PYEOF
  }
  vsCliMany; vsCliBig  # warm the program
  : >"$work/vs.txt"
  for ((r = 0; r < 3; ++r)); do
    echo "cliMany $(elapsedMs vsCliMany)" >>"$work/vs.txt"
    echo "cliBig $(elapsedMs vsCliBig)" >>"$work/vs.txt"
  done
  echo "windowMany $(vsWindow "$work/vs-many" '^BM_WindowSurvey/')" >>"$work/vs.txt"
  echo "windowBig $(vsWindow "$work/vs-big" '^BM_WindowSurvey/')" >>"$work/vs.txt"
  echo "gapBig $(vsWindow "$work/vs-big" '^BM_WindowEventLoopGap/' max_gap_ms)" >>"$work/vs.txt"
  rm -rf "$work/vs-many" "$work/vs-big"
  python3 - "$work/vs.txt" "$vsFiles" "$cores" <<'PYEOF'
import statistics, sys

path, files, cores = sys.argv[1:4]
values = {}
for line in open(path):
    name, value = line.split()
    if value != "-":
        values.setdefault(name, []).append(float(value))
m = {name: statistics.median(v) for name, v in values.items()}
print()
print(f"The window against kazoemi-cli (default jobs, {cores} cores), ms; window: drop to filled table")
print(f"  {'':30}{'kazoemi-cli':>12}{'window':>10}{'window/CLI':>12}")
for label, cli, window in ((f"{int(files):,} small files (119 MiB)", "cliMany", "windowMany"),
                           ("one 1 GiB file of prose", "cliBig", "windowBig")):
    c, w = m.get(cli), m.get(window)
    ratio = f"{w / c:12.2f}" if c and w else f"{'-':>12}"
    print(f"  {label:30}{c if c else float('nan'):12.0f}{w if w else float('nan'):10.0f}{ratio}   (target <= 1.2)")
gap = m.get("gapBig")
print(f"  {'longest event-loop gap, 1 GiB':30}{'':12}{gap if gap else float('nan'):10.1f}   ms (target < 50)")
PYEOF
fi

# --- 8. One large file on all cores (by hand: KAZOEMI_BIG=1) -----------------------------------------
if [ "${KAZOEMI_BIG:-0}" = 1 ] && [ "$jobsOption" = 1 ]; then
  bigMib=${KAZOEMI_BIG_MIB:-1024}
  echo "run.sh: writing one file of $bigMib MiB of prose..." >&2
  "$benchtool" big "$work/big1.txt" "$bigMib" >/dev/null
  "$benchtool" read "$work/big1.txt" >/dev/null  # warm the page cache
  bigRuns=${KAZOEMI_BIG_RUNS:-3}
  : >"$work/big1.times"
  for ((r = 0; r < bigRuns; ++r)); do
    echo "jobs1 $(elapsedMs "$cli" --jobs 1 "$work/big1.txt")" >>"$work/big1.times"
    echo "jobs2 $(elapsedMs "$cli" --jobs 2 "$work/big1.txt")" >>"$work/big1.times"
  done
  "$cli" --jobs 1 --log "$work/big1.log1" "$work/big1.txt" >"$work/big1.out1" 2>/dev/null || true
  "$cli" --jobs 2 --log "$work/big1.log2" "$work/big1.txt" >"$work/big1.out2" 2>/dev/null || true
  bigSame=DIFFERENT
  if cmp -s "$work/big1.out1" "$work/big1.out2" && cmp -s "$work/big1.log1" "$work/big1.log2"; then
    bigSame=identical
  fi
  rm -f "$work/big1.txt"
  python3 - "$work/big1.times" "$bigMib" "$bigSame" <<'PYEOF'
import statistics, sys

path, mib, same = sys.argv[1], int(sys.argv[2]), sys.argv[3]
times = {}
for line in open(path):
    name, ms = line.split()
    times.setdefault(name, []).append(int(ms))
one, two = statistics.median(times["jobs1"]), statistics.median(times["jobs2"])
print()
print(f"One {mib} MiB file of prose, kazoemi-cli, warm page cache, median of {len(times['jobs1'])} runs")
print(f"  {'--jobs 1':34}{one:8.0f} ms{mib * 2**20 / (one / 1000) / 1e6:8.0f} MB/s")
print(f"  {'--jobs 2':34}{two:8.0f} ms{mib * 2**20 / (two / 1000) / 1e6:8.0f} MB/s")
print(f"  {'--jobs 1 / --jobs 2':34}{one / two:8.2f}   (target >= 1.70); report and log {same}")
PYEOF
fi

# --- 13. The jobs on every kind of corpus ------------------------------------------------------------
if [ "${KAZOEMI_SCALING:-1}" = 1 ] && [ "$jobsOption" = 1 ]; then
  "$root/bench/scaling.sh" "$build" || echo "run.sh: bench/scaling.sh failed" >&2
fi
