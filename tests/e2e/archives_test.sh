#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Archives as inputs, as tar, gzip and zip make them: each stands for its members (ARCHIVE/MEMBER),
# counted (and searched by where) as the extracted files are, with any number of jobs, also when
# met under --recursive; their saved surveys merge into the survey of all of them.
# Usage: archives_test.sh PATH-TO-kazoemi-cli SOURCE-DIR
set -u
cli=$(realpath "$1")
cd "$2" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
export SOURCE_DATE_EPOCH=954579900

# A tree of texts, one of them large enough to be read out of its archive as it is scanned.
mkdir -p "$work/tree/book/part" "$work/tree/notes"
cp samples/chapter1.txt samples/broken.txt "$work/tree/book/"
cp samples/morning.txt "$work/tree/book/part/"
for _ in $(seq 400); do cat samples/chapter1.txt; done >"$work/tree/notes/large.txt"
: >"$work/tree/notes/empty.txt"
(cd "$work/tree" && LC_ALL=C tar cf - --sort=name book notes | gzip -n >"$work/tree.tar.gz")
(cd "$work/tree" && LC_ALL=C tar cJf "$work/tree.tar.xz" --sort=name book notes)
(cd "$work/tree" && zip -q -r -X "$work/tree.zip" book notes)
gzip -n -c samples/morning.txt >"$work/morning.txt.gz"
# The members in each archive's order, as the archive lists them.
members() {  # archive
  case $1 in
  *.zip) unzip -Z1 "$1" | grep -v '/$' ;;
  *) tar tf "$1" | grep -v '/$' ;;
  esac
}

table() {  # the table of a run over the arguments
  "$cli" --export - --format tab --items no,rank,char,count,freq,sjis,jis,docs "$@" 2>/dev/null
}
figures() {  # the summary and category totals of a run's report, without its file reports
  "$cli" "$@" 2>/dev/null | sed -n '/集計結果/,$p'
}

for archive in "$work/tree.tar.gz" "$work/tree.tar.xz" "$work/tree.zip"; do
  name=${archive##*/}
  mapfile -t inside < <(members "$archive")
  extracted=("${inside[@]/#/$work/tree/}")
  "$cli" --jobs 1 --log "$work/log" "$archive" >/dev/null 2>&1
  expected=$(printf -- "$archive/%s\n" "${inside[@]}")
  check "$name: its members in its order" $([ "$(grep -a '^---' "$work/log" | tr -d '\r' | sed 's/^---  [0-9]* \/ [0-9]* --- //')" = "$expected" ]; echo $?)
  check "$name: the table of the extracted files" $(cmp -s <(table "$archive") <(table "${extracted[@]}"); echo $?)
  check "$name: the figures of the extracted files" \
    $(cmp -s <(figures "$archive") <(figures "${extracted[@]}"); echo $?)
  check "$name: where finds what it finds in the extracted files" \
    $(cmp -s <("$cli" where の "$archive" 2>&1 | sed "s|$archive/|$work/tree/|") <("$cli" where の "${extracted[@]}" 2>&1)
      echo $?)
done

# Jobs: archives among plain files, the report and the log of one job.
inputs=(samples/morning.txt "$work/tree.tar.gz" samples/broken.txt "$work/tree.zip" "$work/morning.txt.gz")
"$cli" --jobs 1 --log "$work/log1" "${inputs[@]}" >"$work/report1" 2>/dev/null
for jobs in 2 4 16; do
  "$cli" --jobs "$jobs" --log "$work/log$jobs" "${inputs[@]}" >"$work/report$jobs" 2>/dev/null
  check "--jobs $jobs: the report and log of one job" \
    $(cmp -s "$work/report1" "$work/report$jobs" && cmp -s "$work/log1" "$work/log$jobs"; echo $?)
done

# Met under --recursive, an archive is looked into as a named one is.
mkdir -p "$work/found/sub"
cp "$work/tree.zip" "$work/found/sub/"
cp samples/morning.txt "$work/found/"
"$cli" --recursive --log "$work/logr" "$work/found" >/dev/null 2>&1
check "--recursive looks into the archives it meets" \
  $([ "$(grep -c -a "^---.* --- $work/found/sub/tree.zip/book/" "$work/logr")" = 3 ]; echo $?)

# Surveys of archives saved apart and merged: the survey of all of them.
"$cli" "$work/tree.tar.gz" --save "$work/a.kzs" >/dev/null 2>&1
"$cli" "$work/tree.zip" "$work/morning.txt.gz" --save "$work/b.kzs" >/dev/null 2>&1
"$cli" "$work/tree.tar.gz" "$work/tree.zip" "$work/morning.txt.gz" --log "$work/logw" --export "$work/w.tsv" \
  --format tab >"$work/w.report" 2>/dev/null
"$cli" merge "$work/a.kzs" "$work/b.kzs" --log "$work/logm" --export "$work/m.tsv" --format tab \
  >"$work/m.report" 2>/dev/null
check "merged surveys of archives: the survey of all" \
  $(cmp -s "$work/w.report" "$work/m.report" && cmp -s "$work/logw" "$work/logm" && cmp -s "$work/w.tsv" "$work/m.tsv"
    echo $?)

# A path naming a member surveys that member; one naming none is an open error.
"$cli" --log "$work/logp" "$work/tree.zip/book/part/morning.txt" "$work/tree.zip/none.txt" >/dev/null 2>"$work/p.err"
check "a path naming a member surveys it" \
  $([ "$(grep -a -c '終了' <(iconv -f CP932 -t UTF-8 "$work/logp"))" = 1 ] && grep -q 'none.txt' "$work/p.err"; echo $?)

# where over a saved survey of an archive reads its members again through the archive.
check "where --survey of an archive's survey: where over the archive" \
  $(cmp -s <("$cli" where の --survey "$work/a.kzs" 2>/dev/null) <("$cli" where の "$work/tree.tar.gz" 2>/dev/null); echo $?)

# where with members read as they stream. One whose first piece leaves its encoding open is read
# again from its start (it once waited for itself); members named out of the archive's order, the
# later ones full of what is looked for, are searched as the extracted files are (the readers
# once blocked each other).
{ seq -f 'line %g' 30000; printf '\xe6\xbc\xa2\n'; } >"$work/late.txt"
gzip -n -c "$work/late.txt" >"$work/late.txt.gz"
timeout 120 "$cli" where --input-encoding auto 漢 "$work/late.txt.gz" >"$work/late.out" 2>&1
check "where, auto, a streamed member settled late: found ($(head -c 200 "$work/late.out"))" \
  $(grep -q "late.txt.gz/late.txt:30001:1" "$work/late.out"; echo $?)
mkdir -p "$work/many"
# More than 4 MiB each (streamed) and more hits than a reader holds before its file's turn.
for name in a b; do
  { yes $'\x82\xcc' | head -n 200000; yes 'abcdefghijklmnopqrstuvwxyz0123456789' | head -n 130000; } \
    >"$work/many/$name.txt"
done
printf 'x\n' >"$work/many/c.txt"
(cd "$work/many" && zip -q -X "$work/many.zip" a.txt b.txt c.txt)
timeout 300 "$cli" where の "$work/many.zip/c.txt" "$work/many.zip/b.txt" "$work/many.zip/a.txt" \
  >"$work/many.out" 2>&1
check "where over members out of the archive's order: the extracted files' findings" \
  $(cmp -s <(sed "s|$work/many.zip/|$work/many/|" "$work/many.out") \
    <("$cli" where の "$work/many/c.txt" "$work/many/b.txt" "$work/many/a.txt" 2>&1); echo $?)

# Damage: a cut archive's members up to the cut are counted, the rest are open errors with
# libarchive's reason, and the run goes on.
head -c $(($(stat -c %s "$work/tree.tar.gz") / 2)) "$work/tree.tar.gz" >"$work/cut.tar.gz"
"$cli" "$work/cut.tar.gz" samples/morning.txt --log "$work/logc" >"$work/cut.report" 2>"$work/cut.err"
check "a cut archive: open errors with the reason ($(head -c 200 "$work/cut.err"))" \
  $(grep -q "cut.tar.gz.*: .*runcated" "$work/cut.err" &&
    iconv -f CP932 -t UTF-8 "$work/logc" | grep -q 'ファイルのオープンエラーです' &&
    grep -a -q -- "--- samples/morning.txt" "$work/logc"; echo $?)

# An archive is an input, so no output may be written over it.
cp "$work/tree.zip" "$work/keep.zip"
"$cli" "$work/tree.zip" --export "$work/tree.zip" >/dev/null 2>&1
check "an output onto an input archive is a usage error" \
  $([ $? -eq 2 ] && cmp -s "$work/tree.zip" "$work/keep.zip"; echo $?)

finish "archives"
