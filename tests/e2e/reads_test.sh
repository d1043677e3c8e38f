#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kazoemi-cli reading what it is given honestly: files it cannot open or read are error files whose
# reason standard error gives, a read that fails or a /proc file does not end the run, and a low
# limit on descriptors with many jobs gives the survey of one job.
# Usage: reads_test.sh PATH-TO-kazoemi-cli
set -u
cli=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
cd "$work"
export SOURCE_DATE_EPOCH=1700000000  # the same heading in every run

printf 'good \202\240\n' >good1.txt
printf 'more\r\n' >good2.txt
ln -s loop.txt loop.txt

# Error files among good ones: the log keeps its one line for each, the report is that of a run in
# which they were merely missing, and standard error names each with the system's reason, in order.
bad=("$work/missing.txt" "$work/loop.txt" /proc/self/mem)
want_err=("kazoemi-cli: $work/missing.txt: No such file or directory"
  "kazoemi-cli: $work/loop.txt: Too many levels of symbolic links"
  "kazoemi-cli: /proc/self/mem: Input/output error")
if [ "$(id -u)" != 0 ]; then  # permission bits stop no one running as root
  printf 'secret\n' >locked.txt
  chmod 000 locked.txt
  bad+=("$work/locked.txt")
  want_err+=("kazoemi-cli: $work/locked.txt: Permission denied")
fi
"$cli" --log bad.log good1.txt "${bad[@]}" good2.txt >bad.out 2>bad.err
check "error files: exit status 1" $(( $? == 1 ? 0 : 1 ))
check "error files: stderr names each with its reason ($(tr '\n' '|' <bad.err))" \
  $([ "$(cat bad.err)" = "$(printf '%s\n' "${want_err[@]}")" ]; echo $?)
gone=()
for i in "${!bad[@]}"; do gone+=("$work/gone$i.txt"); done
"$cli" good1.txt "${gone[@]}" good2.txt >gone.out 2>/dev/null
check "error files: the report is that of missing files" $(cmp -s bad.out gone.out; echo $?)
{
  n=$((${#bad[@]} + 2))
  printf -- '---  1 / %d --- good1.txt\r\n・・・終了\r\n' "$n"
  for i in "${!bad[@]}"; do
    printf -- '---  %d / %d --- %s\r\nエラー  ==> ファイルのオープンエラーです\r\n' $((i + 2)) "$n" "${bad[i]}"
  done
  printf -- '---  %d / %d --- good2.txt\r\n・・・終了\r\n' "$n" "$n"
} | iconv -f UTF-8 -t CP932 >want.log
check "error files: the log as it always was" $(cmp -s bad.log want.log; echo $?)

# A /proc file tells no size and refuses a large read: it is read in smaller pieces, as cat reads it.
"$cli" /proc/sys/kernel/hostname good1.txt >proc.out 2>proc.err
check "/proc file: exit status 0" $?
check "/proc file: nothing on stderr" $([ ! -s proc.err ]; echo $?)
grep -q '処理ファイル数    ： 2$' proc.out
check "/proc file: both files processed" $?
grep -q "^サイズ      ： $(cat /proc/sys/kernel/hostname | wc -c)\$" proc.out
check "/proc file: its size is what cat reads" $?

# Short of descriptors: 16 of them, 32 jobs, a thousand files; every readable file is read, and
# the report, the log and the saved survey are those of one job with the usual limit.
mkdir many
for i in $(seq 1000); do printf 'line %d \202\240\n' "$i" >"many/f$i.txt"; done
"$cli" --jobs 1 -r many --log one.log --save one.kzs >one.out 2>one.err
(
  ulimit -n 16
  exec "$cli" --jobs 32 -r many --log low.log --save low.kzs >low.out 2>low.err
)
check "16 descriptors, 32 jobs: exit status 0" $?
check "16 descriptors, 32 jobs: nothing on stderr ($(head -c 200 low.err))" $([ ! -s low.err ]; echo $?)
check "16 descriptors, 32 jobs: the report of one job" $(cmp -s one.out low.out; echo $?)
check "16 descriptors, 32 jobs: the log of one job" $(cmp -s one.log low.log; echo $?)
check "16 descriptors, 32 jobs: the saved survey of one job" $(cmp -s one.kzs low.kzs; echo $?)

finish "e2e reads"
