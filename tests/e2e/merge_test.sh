#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Saved surveys merged: a run's files split into shards in several ways, each shard saved with
# --save, merged with `kazoemi-cli merge`, must give every output of the single run byte for byte
# (report, progress log, log-file block, export, search, figures, the saved survey itself); a file
# that is no survey is refused before anything is written.
# Usage: merge_test.sh PATH-TO-kazoemi-cli SOURCE-DIR
set -u
cli=$(realpath "$1")
cd "$2" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
export SOURCE_DATE_EPOCH=954579900  # 2000-04-01 09:05 UTC: the same heading in every run

# Files of every outcome: Shift-JIS with broken sequences, UTF-8 with a character CP932 cannot
# hold, empty, missing, no text.
iconv -f CP932 -t UTF-8 samples/chapter1.txt >"$work/chapter1-utf8.txt"
printf '\xF0\xA0\xAE\xB7\xE3\x81\xAE\xE5\xAE\xB6\n' >"$work/outside-utf8.txt"
: >"$work/empty.txt"
printf 'MZ\x00\x01' >"$work/binary.dat"
files=(samples/broken.txt "$work/chapter1-utf8.txt" "$work/empty.txt" "$work/missing.txt" "$work/binary.dat"
  samples/morning.txt "$work/outside-utf8.txt" samples/chapter1.txt)

# Every output of one run or merge into $work/$1.*; the rest of the arguments say what is run.
outputs() {  # name, then the arguments of kazoemi-cli
  local name=$1
  shift
  "$cli" "$@" --encoding sjis --log "$work/$name.log" --log-file "$work/$name.logfile" --save "$work/$name.kzs" \
    --export "$work/$name.tsv" --format tab --items no,rank,char,count,freq,sjis,jis,cum,docs,unicode,kuten \
    >"$work/$name.report" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  "$cli" "$@" --find の --stats >"$work/$name.find" 2>/dev/null
}

same() {  # what, name of the single run, name of the merge
  local kind differ=
  for kind in report log logfile kzs tsv find status; do
    cmp -s "$work/$2.$kind" "$work/$3.$kind" || differ="$differ $kind"
  done
  # Why a file could not be opened is said while it is read; a saved survey keeps no reasons, so
  # the merge says the rest only.
  grep -v -x "kazoemi-cli: $work/missing.txt: No such file or directory" "$work/$2.err" >"$work/$2.err-rest"
  cmp -s "$work/$2.err-rest" "$work/$3.err" || differ="$differ err"
  [ "$(grep -c -x "kazoemi-cli: $work/missing.txt: No such file or directory" "$work/$2.err")" = 1 ] ||
    differ="$differ reason"
  check "$1 gives the outputs of one run (differ:${differ:- none})" $([ -z "$differ" ]; echo $?)
}

for mode in sjis auto; do
  outputs "whole-$mode" --input-encoding "$mode" "${files[@]}"
  # Shards as ranges of the files: "first count" each, an empty one where count is 0; the third
  # split has a shard of error files only (empty, missing, no text).
  n=0
  for split in "0 8" "0 4,4 4" "0 1,1 1,2 6" "0 2,2 3,5 3" "0 0,0 5,5 0,5 3"; do
    n=$((n + 1))
    shards=()
    IFS=, read -ra ranges <<<"$split"
    for i in "${!ranges[@]}"; do
      read -r first count <<<"${ranges[i]}"
      shard="$work/shard-$mode-$n-$i.kzs"
      printf '%s\n' "${files[@]:first:count}" >"$work/list"
      "$cli" --input-encoding "$mode" --files-from "$work/list" --save "$shard" >/dev/null 2>&1
      shards+=("$shard")
    done
    outputs "merge-$mode-$n" merge "${shards[@]}"
    same "$mode: shards $split" "whole-$mode" "merge-$mode-$n"
  done
  # A merge of merges: associative, so shards can be merged in a tree.
  "$cli" merge "$work/shard-$mode-3-0.kzs" "$work/shard-$mode-3-1.kzs" --save "$work/left-$mode.kzs" >/dev/null
  outputs "tree-$mode" merge "$work/left-$mode.kzs" "$work/shard-$mode-3-2.kzs"
  same "$mode: a merge of a merge" "whole-$mode" "tree-$mode"
done

# Refusals: nothing is written, the file is named, the status is 1.
refused() {  # what, message, the surveys
  local what=$1 message=$2
  shift 2
  rm -f "$work/refused.tsv"
  "$cli" merge "$@" --export "$work/refused.tsv" >"$work/refused.out" 2>"$work/refused.err"
  local status=$?
  check "$what: status 1, no output, the reason ($(cat "$work/refused.err"))" \
    $([ "$status" -eq 1 ] && [ ! -s "$work/refused.out" ] && [ ! -e "$work/refused.tsv" ] \
      && grep -q -- "$message" "$work/refused.err"; echo $?)
}
refused "a text file" "samples/morning.txt: かぞえみの調査ファイルではありません" "$work/whole-sjis.kzs" samples/morning.txt
refused "a missing survey" "nothing.kzs: No such file" "$work/whole-sjis.kzs" "$work/nothing.kzs"
refused "Shift_JIS and auto surveys" "合わせられません" "$work/whole-sjis.kzs" "$work/whole-auto.kzs"
"$cli" merge --jobs 2 "$work/whole-sjis.kzs" >/dev/null 2>&1
check "merge takes no option that reads files" $(( $? == 2 ? 0 : 1 ))

# A failed save leaves the old survey: a folder in the way of the new name's rename.
cp "$work/whole-sjis.kzs" "$work/keep.kzs"
"$cli" merge "$work/whole-auto.kzs" --save "$work" >/dev/null 2>"$work/save.err"
check "a save that cannot be put in place gives 1" $(( $? == 1 ? 0 : 1 ))
"$cli" samples/morning.txt --save /nonexistent-folder/s.kzs >/dev/null 2>&1
check "a save into a missing folder gives 1" $(( $? == 1 ? 0 : 1 ))

# The saved survey is a database any SQLite reader can query.
/usr/bin/python3 - "$work/whole-sjis.kzs" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
files = db.execute("SELECT path, outcome, lines FROM files ORDER BY seq").fetchall()
assert [f[1] for f in files] == ["processed", "processed", "empty", "open_failed", "not_text", "processed",
                                 "processed", "processed"], files
top = db.execute("SELECT char FROM chars ORDER BY count DESC LIMIT 1").fetchone()
assert top is not None
assert db.execute("PRAGMA user_version").fetchone()[0] == 2
EOF
check "the saved survey reads in Python's sqlite3" $?

# A format 1 survey (as the previous program saved it) still merges, and saves as format 2.
# (Status 1: the survey holds a file that could not be opened.)
"$cli" merge tests/data/survey-v1.kzs tests/data/survey-v1.kzs --save "$work/v1twice.kzs" >"$work/v1.report" 2>&1
status=$?
check "a format 1 survey merges" $([ $status -le 1 ] && [ -s "$work/v1twice.kzs" ] && grep -q '^処理ファイル数    ： 4$' "$work/v1.report"; echo $?)
/usr/bin/python3 - "$work/v1twice.kzs" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
assert db.execute("PRAGMA user_version").fetchone()[0] == 2
chars = dict(db.execute("SELECT code, char FROM chars"))
assert chars[9] == "\t" and chars[32] == " " and chars[0x8140] == "\u3000", chars
EOF
check "a format 1 survey saves as format 2, with the characters in chars.char" $?

# Memory running out (a survey of 100,000 files merged and saved under a small address space) is
# an error message and exit status 1, never an abort. The sanitizers' runtimes cannot run capped.
if ! ldd "$cli" | grep -q -e libasan -e libtsan; then
  cp tests/data/survey-v1.kzs "$work/big.kzs"
  /usr/bin/python3 - "$work/big.kzs" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("DELETE FROM log; DELETE FROM chars; DELETE FROM outside; DELETE FROM files;")
rows = ((i + 1, "d/" + "p" * 300 + str(i), "processed", 1, "ASCII", None, 0) + (0,) * 25 for i in range(100000))
db.executemany("INSERT INTO files VALUES (" + ",".join("?" * 32) + ")", rows)
db.commit()
EOF
  "$cli" merge "$work/big.kzs" >/dev/null 2>&1
  check "the large survey itself loads" $?
  for limit in 30000 60000 120000; do
    (ulimit -v $limit; exec "$cli" merge "$work/big.kzs" "$work/big.kzs" "$work/big.kzs" --save "$work/big3.kzs") \
      >/dev/null 2>"$work/memory.err"
    status=$?
    check "out of memory under ulimit -v $limit: exit 1 (got $status)" $([ $status -eq 1 ]; echo $?)
    check "out of memory under ulimit -v $limit: said so" \
      $(grep -q '^kazoemi-cli: ' "$work/memory.err" && ! grep -q -e terminate -e bad_alloc "$work/memory.err"; echo $?)
    check "out of memory under ulimit -v $limit: nothing saved" $([ ! -e "$work/big3.kzs" ]; echo $?)
  done
fi

finish "e2e merge"
