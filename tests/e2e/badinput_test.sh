#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kazoemi-cli over whatever a user may drop: each row makes one input, runs the program on it with
# --log, and checks the progress-log line that follows the file's "---" line, the exit status and
# what standard error says. A second table does the same for outputs that cannot be written.
# Usage: badinput_test.sh PATH-TO-kazoemi-cli SANITIZED(0|1)
set -u
cli=$(realpath "$1")
sanitized=${2:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# Runs the program with a time limit (a FIFO or a device must not block it or be read forever),
# CP932 log in $work/log.txt, its lines as UTF-8 in $work/log.utf8, stdout and stderr in files.
run() {
  rm -f "$work/log.txt"
  timeout 60 "$cli" --log "$work/log.txt" "$@" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  if [ -f "$work/log.txt" ]; then
    iconv -f CP932 -t UTF-8 "$work/log.txt" | sed 's/\r$//' >"$work/log.utf8"
  else
    : >"$work/log.utf8"
  fi
}

cd "$work"
printf 'good\n' >good.txt

# --- Inputs -------------------------------------------------------------------------------------
# name | shell that leaves the input's path in $p | log line after "---" (empty: none) | exit status | stderr holds
# A read that fails after the file opened is /proc/self/mem: a regular file whose first read fails
# with EIO. The log says only that a file could not be opened; standard error says why, naming it.
while IFS='|' read -r name make line want_status want_err; do
  [ -z "$name" ] && continue
  p=
  eval "$make"
  run "$p"
  got_line=$(sed -n 2p "$work/log.utf8")
  check "$name: log line '$line' (got '$got_line')" $([ "$got_line" = "$line" ]; echo $?)
  check "$name: exit status $want_status (got $status)" $([ "$status" -eq "$want_status" ]; echo $?)
  if [ -n "$want_err" ]; then
    grep -q -- "$want_err" "$work/err.txt"
    check "$name: stderr holds '$want_err'" $?
  fi
done <<'ROWS'
missing path|p=$work/missing.txt|エラー  ==> ファイルのオープンエラーです|1|^kazoemi-cli: .*/missing.txt: No such file or directory$
directory|mkdir folder.txt; p=$work/folder.txt|エラー  ==> ファイルのオープンエラーです|1|^kazoemi-cli: .*/folder.txt: Is a directory$
fifo named, with a writer|mkfifo pipe.txt; { printf 'abc\n' >pipe.txt & }; p=$work/pipe.txt|・・・終了|0|
symbolic link to itself|ln -s loop.txt loop.txt; p=$work/loop.txt|エラー  ==> ファイルのオープンエラーです|1|^kazoemi-cli: .*/loop.txt: Too many levels of symbolic links$
name too long|p=$work/$(printf 'n%.0s' $(seq 300))|エラー  ==> ファイルのオープンエラーです|1|: File name too long$
endless device|p=/dev/zero|エラー  ==> ファイルのオープンエラーです|1|^kazoemi-cli: /dev/zero: 通常のファイルではありません$
empty file|: >empty.txt; p=$work/empty.txt|エラー  ==> ファイルが空です|1|
binary file|printf '\177ELF\002\001\001\000\000\000' >a.out; p=$work/a.out|エラー  ==> テキストファイルではありません|1|
name not UTF-8|printf 'abc\n' >"caf$(printf '\351').txt"; p=$work/caf$(printf '\351').txt|・・・終了|0|
only broken sequences|printf '\201\n\340\t\237\177\374' >broken.txt; p=$work/broken.txt|エラー  ==> 不正な文字コード   Line 1|0|
read fails after open|p=/proc/self/mem|エラー  ==> ファイルのオープンエラーです|1|^kazoemi-cli: /proc/self/mem: Input/output error$
ROWS

# The name that is not UTF-8 is shown with "?" for the byte that does not decode.
run "$work/caf$(printf '\351').txt"
check "name not UTF-8 shown readably" $([ "$(sed -n 1p "$work/log.utf8")" = "---  1 / 1 --- $work/caf?.txt" ]; echo $?)

# A read failure fails that file only: the files after it are surveyed, standard error names the
# file with its reason, in one line, and the run fails as cat's would.
run good.txt /proc/self/mem good.txt
check "read failure: exit status 1" $([ "$status" -eq 1 ]; echo $?)
check "read failure: the last file finished" $([ "$(tail -n 1 "$work/log.utf8")" = "・・・終了" ]; echo $?)
grep -q '処理ファイル数    ： 2$' "$work/out.txt" && grep -q 'エラーファイル数  ： 1$' "$work/out.txt"
check "read failure: one error file, two processed" $?
check "read failure: one line on stderr" \
  $([ "$(cat "$work/err.txt")" = "kazoemi-cli: /proc/self/mem: Input/output error" ]; echo $?)

# Everything at once: every bad input is an error file of its own and the good file at the end is
# still counted.
run missing.txt folder.txt /dev/zero empty.txt a.out broken.txt good.txt
check "all at once: exit status 1" $([ "$status" -eq 1 ]; echo $?)
grep -q 'エラーファイル数  ： 5$' "$work/out.txt" && grep -q '処理ファイル数    ： 2$' "$work/out.txt"
check "all at once: five error files, two processed" $?
check "all at once: the last file finished" $([ "$(tail -n 1 "$work/log.utf8")" = "・・・終了" ]; echo $?)

# A 3 GiB file, sparse, that starts with a line of text long enough to pass the text check (its
# first 300 bytes) and goes on with zeros, which are passed over: sizes beyond 32 bits come out
# whole, and the file is read in bounded pieces, not into memory. Peak memory is not meaningful under the
# sanitizers, whose shadow memory and quarantine grow with what is read.
printf '%s\n' "$(head -c 400 /dev/zero | tr '\0' a)" >huge.txt
truncate -s 3G huge.txt
rm -f "$work/log.txt"
/usr/bin/time -f '%M' -o "$work/rss.txt" timeout 300 "$cli" --log "$work/log.txt" huge.txt >"$work/out.txt" 2>"$work/err.txt"
check "3 GiB file: exit status 0" $?
grep -q '合計サイズ        ： 3,221,225,472$' "$work/out.txt"
check "3 GiB file: size 3,221,225,472 in the summary" $?
grep -q '^サイズ      ： 3,221,225,472$' "$work/out.txt"
check "3 GiB file: size 3,221,225,472 in the file's report" $?
grep -q '総行数            ： 1$' "$work/out.txt"
check "3 GiB file: one line" $?
rss_kib=$(tail -n 1 "$work/rss.txt")
if [ "$sanitized" = 0 ]; then
  check "3 GiB file: peak memory ${rss_kib} KiB under 64 MiB" $([ "$rss_kib" -lt 65536 ]; echo $?)
fi
rm -f huge.txt

# --- Outputs ------------------------------------------------------------------------------------
# Nothing may be reported as done when it was not: each failure exits 1 with the system's text.
printf 'x' >plain
mkdir -p outdir
# name | options | exit status | stderr holds
while IFS='|' read -r name options want_status want_err; do
  [ -z "$name" ] && continue
  eval "set -- $options"
  run "$@" good.txt
  check "$name: exit status $want_status (got $status)" $([ "$status" -eq "$want_status" ]; echo $?)
  grep -q -- "$want_err" "$work/err.txt"
  check "$name: stderr holds '$want_err'" $?
  check "$name: the run itself finished" $([ "$(tail -n 1 "$work/log.utf8")" = "・・・終了" ]; echo $?)
done <<'ROWS'
export onto a device|--export /dev/full|1|/dev/full: 通常のファイルではありません
export below a file|--export plain/table.txt|1|Not a directory
export onto a folder|--export outdir|1|Is a directory
log file onto a device|--log-file /dev/full|1|/dev/full: 通常のファイルではありません
log file below a file|--log-file plain/kazoemi.log|1|Not a directory
log file onto a folder|--log-file outdir|1|Is a directory
ROWS

# The --log copy of the progress log, and standard output, likewise.
timeout 60 "$cli" --log plain/progress.txt good.txt >/dev/null 2>"$work/err.txt"
check "--log below a file: exit status 1" $([ $? -eq 1 ]; echo $?)
grep -q 'Not a directory' "$work/err.txt"
check "--log below a file: the system's text" $?
timeout 60 "$cli" good.txt >/dev/full 2>"$work/err.txt"
check "standard output on a full disk: exit status 1" $([ $? -eq 1 ]; echo $?)
check "nothing was left where the outputs could not go" $([ "$(cat plain)" = x ] && [ -z "$(ls outdir)" ]; echo $?)

# A log file that fills up part-way keeps every earlier block byte for byte: the file size limit
# makes the write fail as a full disk would (tests run as root, where permission bits stop nothing).
run --log-file runs.log good.txt
cp runs.log first.log
first_size=$(stat -c %s first.log)
many=()
for _ in $(seq 40); do many+=(good.txt); done
(
  trap '' XFSZ
  ulimit -f 1  # 1 KiB
  exec timeout 60 "$cli" --log-file runs.log "${many[@]}" >/dev/null 2>"$work/err.txt"
)
status=$?
check "log file cut short: exit status 1 (got $status)" $([ "$status" -eq 1 ]; echo $?)
grep -q 'File too large' "$work/err.txt"
check "log file cut short: the system's text" $?
cmp -s first.log runs.log
check "log file cut short: the torn block is taken back, the earlier one unchanged" $?
grep -q 'runs.log: File too large' "$work/err.txt"
check "log file cut short: the error names the file" $?

finish "e2e bad input"
