#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where kazoemi-cli's outputs (--save, --export, --log, --log-file) may go and what a failure or a
# stopped run leaves: a link is written through and stays a link; a FIFO, a device and a folder are
# refused and stay what they are; an input named as an output and an empty name are usage errors
# found before anything is read; a run stopped by SIGTERM or SIGINT leaves the old files whole and
# no temporary file (SIGPIPE, the reader of standard output gone, likewise).
# Usage: outputs_test.sh PATH-TO-kazoemi-cli
set -u
cli=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

cd "$work"
printf '\x82\xA0\x82\xA2 good\r\n' >good.txt
cp good.txt input.txt
mkdir -p out

# Anything the writer left beside the outputs.
temporaries() {
  find "$work" -name '.*.kazoemi-*' | wc -l
}

# --- Targets ------------------------------------------------------------------------------------
# Each target is made afresh in out/ as "target"; the row says how the run ends and what must hold
# afterwards. option | target | exit status | check afterwards (shell, 0 = holds)
while IFS='|' read -r option kind want_status after; do
  [ -z "$option" ] && continue
  rm -rf out && mkdir out
  case $kind in
    symlink) printf 'old\r\n' >out/real && ln -s real out/target ;;
    dangling) ln -s real out/target ;;
    fifo) mkfifo out/target ;;
    device)
      mknod out/target c 1 3 2>/dev/null || continue  # /dev/null's numbers; needs root
      ;;
    folder) mkdir out/target ;;
  esac
  timeout 20 "$cli" "$option" out/target good.txt >/dev/null 2>err.txt
  status=$?
  check "$option onto a $kind: exit status $want_status (got $status)" $([ "$status" -eq "$want_status" ]; echo $?)
  eval "$after"
  check "$option onto a $kind: $after" $?
  check "$option onto a $kind: no temporary left" $([ "$(temporaries)" -eq 0 ]; echo $?)
done <<'ROWS'
--save|symlink|0|[ -L out/target ] && [ "$(head -c 6 out/real)" = "SQLite" ]
--export|symlink|0|[ -L out/target ] && grep -q 82A0 out/real
--log|symlink|0|[ -L out/target ] && grep -q good.txt out/real
--log-file|symlink|0|[ -L out/target ] && [ "$(head -c 5 out/real)" = "$(printf 'old\r\n')" ] && grep -q good.txt out/real
--save|dangling|0|[ -L out/target ] && [ -f out/real ]
--export|dangling|0|[ -L out/target ] && [ -f out/real ]
--log|dangling|0|[ -L out/target ] && [ -f out/real ]
--log-file|dangling|0|[ -L out/target ] && [ -f out/real ]
--save|fifo|1|[ -p out/target ] && grep -q '通常のファイルではありません' err.txt
--export|fifo|1|[ -p out/target ] && grep -q '通常のファイルではありません' err.txt
--log|fifo|1|[ -p out/target ] && grep -q '通常のファイルではありません' err.txt
--log-file|fifo|1|[ -p out/target ] && grep -q '通常のファイルではありません' err.txt
--save|device|1|[ -c out/target ]
--export|device|1|[ -c out/target ]
--log|device|1|[ -c out/target ]
--log-file|device|1|[ -c out/target ]
--save|folder|1|[ -d out/target ] && [ -z "$(ls -A out/target)" ] && grep -q 'Is a directory' err.txt
--export|folder|1|[ -d out/target ] && [ -z "$(ls -A out/target)" ] && grep -q 'Is a directory' err.txt
--log|folder|1|[ -d out/target ] && [ -z "$(ls -A out/target)" ] && grep -q 'Is a directory' err.txt
--log-file|folder|1|[ -d out/target ] && [ -z "$(ls -A out/target)" ] && grep -q 'Is a directory' err.txt
ROWS

# --- Usage errors: an input as an output, an empty name -----------------------------------------
# Refused before anything is read or written: nothing on standard output, the input unchanged.
for option in --save --export --log --log-file; do
  for name in input.txt ./input.txt link-to-input hard-link-to-input; do
    rm -f link-to-input hard-link-to-input
    ln -s input.txt link-to-input
    ln input.txt hard-link-to-input
    timeout 20 "$cli" "$option" "$name" good.txt input.txt >out.txt 2>err.txt
    status=$?
    check "$option $name (an input): exit status 2 (got $status)" $([ "$status" -eq 2 ]; echo $?)
    cmp -s good.txt input.txt && [ ! -s out.txt ]
    check "$option $name (an input): the input unchanged, nothing surveyed" $?
    grep -q -- "$option $name: 入力ファイルには出力できません" err.txt
    check "$option $name (an input): the error names the option and the file" $?
  done
  timeout 20 "$cli" "$option" "" good.txt >out.txt 2>err.txt
  status=$?
  check "$option \"\": exit status 2 (got $status)" $([ "$status" -eq 2 ]; echo $?)
  check "$option \"\": nothing surveyed" $([ ! -s out.txt ]; echo $?)
done
# The list of paths is an input as well.
printf 'good.txt\n' >list.txt
cp list.txt list.before
timeout 20 "$cli" --files-from list.txt --log list.txt >out.txt 2>err.txt
check "--log onto the --files-from list: exit status 2" $([ $? -eq 2 ]; echo $?)
check "--log onto the --files-from list: the list unchanged" $(cmp -s list.txt list.before; echo $?)
# A merge refuses to save over one of the surveys it merges.
"$cli" --save one.kzs good.txt >/dev/null 2>&1
cp one.kzs one.before
timeout 20 "$cli" merge one.kzs --save one.kzs >/dev/null 2>err.txt
check "merge --save onto a survey merged: exit status 2" $([ $? -eq 2 ]; echo $?)
check "merge --save onto a survey merged: unchanged" $(cmp -s one.kzs one.before; echo $?)

# --- A full disk --------------------------------------------------------------------------------
# The file size limit stops the writes as a full disk would: the old files stay whole.
for i in $(seq 400); do cp good.txt "f$i.txt"; done
# Every kanji of JIS level 1 once: a table far longer than the limit.
python3 -c '
import sys
sys.stdout.buffer.write(bytes(b for lead in range(0x89, 0x98) for trail in [*range(0x40, 0x7F), *range(0x80, 0xFD)] for b in (lead, trail)))
' >f0.txt
printf 'old export\r\n' >table.txt
printf 'old log\r\n' >progress.txt
printf 'old survey\r\n' >survey.kzs
cp table.txt table.before && cp progress.txt progress.before && cp survey.kzs survey.before
(
  trap '' XFSZ
  ulimit -f 8  # 8 KiB
  exec timeout 60 "$cli" --export table.txt --log progress.txt --save survey.kzs f*.txt >/dev/null 2>"$work/err.txt"
)
status=$?
check "full disk: exit status 1 (got $status)" $([ "$status" -eq 1 ]; echo $?)
for name in table.txt progress.txt survey.kzs; do
  cmp -s "${name%.*}.before" "$name"
  check "full disk: the old $name is whole" $?
  grep -q "^kazoemi-cli: $name: " err.txt
  check "full disk: the error names $name" $?
done
grep -q 'table.txt: File too large' err.txt
check "full disk: the system's text" $?
check "full disk: no temporary left" $([ "$(temporaries)" -eq 0 ]; echo $?)

# --- A run stopped part-way ---------------------------------------------------------------------
# Standard output is a FIFO nobody reads, so the run stops at the report's first full pipe, with
# --log under way; then the signal. The old log and export stay whole and no temporary is left.
for i in $(seq 3000); do printf '\x82\xA0%s\r\n' "$i" >"f$i.txt"; done
mkfifo stdout.fifo
for sig in TERM INT; do
  exec 3<>stdout.fifo  # holds the FIFO open without reading it
  set -m  # a job of its own: a background job of a script would otherwise ignore SIGINT
  "$cli" --log progress.txt --export table.txt --save survey.kzs f*.txt >stdout.fifo 2>err.txt &
  pid=$!
  set +m
  # The log's temporary, once it holds lines, shows the run under way.
  for _ in $(seq 200); do
    [ -n "$(find . -maxdepth 1 -name '.progress.txt.kazoemi-*' -size +0)" ] && break
    sleep 0.05
  done
  check "SIG$sig: the run was under way with its log" $([ "$(temporaries)" -eq 1 ]; echo $?)
  kill -s "$sig" "$pid"
  wait "$pid"
  status=$?
  exec 3<&-
  check "SIG$sig: the program died of the signal (status $status)" \
    $([ "$status" -eq $((128 + $(kill -l "$sig"))) ]; echo $?)
  check "SIG$sig: the old log is whole" $(cmp -s progress.before progress.txt; echo $?)
  check "SIG$sig: the old export is whole" $(cmp -s table.before table.txt; echo $?)
  check "SIG$sig: the old survey is whole" $(cmp -s survey.before survey.kzs; echo $?)
  check "SIG$sig: no temporary left" $([ "$(temporaries)" -eq 0 ]; echo $?)
done

# A reader of standard output that goes away (| head) stops the run by SIGPIPE: the same.
# (SIGPIPE as by default, though the caller may have it ignored: the write then fails instead.)
env --default-signal=PIPE "$cli" --log progress.txt f*.txt 2>/dev/null | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
check "SIGPIPE: the program died of the signal (status $status)" $([ "$status" -eq 141 ]; echo $?)
check "SIGPIPE: the old log is whole" $(cmp -s progress.before progress.txt; echo $?)
check "SIGPIPE: no temporary left" $([ "$(temporaries)" -eq 0 ]; echo $?)

# A run killed outright leaves its temporary; the next run to the same log removes it.
exec 3<>stdout.fifo
"$cli" --log progress.txt f*.txt >stdout.fifo 2>/dev/null &
pid=$!
for _ in $(seq 200); do
  [ -n "$(find . -maxdepth 1 -name '.progress.txt.kazoemi-*' -size +0)" ] && break
  sleep 0.05
done
kill -s KILL "$pid"
wait "$pid" 2>/dev/null
exec 3<&-
check "SIGKILL: the temporary is left" $([ "$(temporaries)" -eq 1 ]; echo $?)
check "SIGKILL: the old log is whole" $(cmp -s progress.before progress.txt; echo $?)
"$cli" --log progress.txt good.txt >/dev/null
check "the next run: its log in place" $(grep -q good.txt progress.txt; echo $?)
check "the next run: the killed run's temporary removed" $([ "$(temporaries)" -eq 0 ]; echo $?)

finish "e2e outputs"
