#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kazoemi-cli --ngrams: the table of a few hand-made lines in every layout, the same for any
# --jobs, saved and merged as one run, searched, and every other output unchanged by it.
# Usage: ngrams_test.sh PATH-TO-kazoemi-cli SOURCE-DIR
set -u
cli=$(realpath "$1")
cd "$2" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
export SOURCE_DATE_EPOCH=954579900

# あいあい / ab<TAB>c / ｶﾞ字 (CP932), and the same as UTF-8 with a character CP932 cannot hold.
printf '\x82\xa0\x82\xa2\x82\xa0\x82\xa2\r\nab\tc\n\xb6\xde\x8e\x9a\n' >"$work/a.txt"
printf '\xe3\x81\x82\xe3\x81\x84\xf0\xa0\xae\xb7\n' >"$work/u.txt"

"$cli" --ngrams 2 --export - --format tab --export-encoding utf-8 "$work/a.txt" >"$work/a.tsv"
printf '順位\t文字列\t使用回数\t頻度(%%)\t文書数\r\n1\tあい\t2\t40.000\t1\r\n2\tab\t1\t20.000\t1\r\n2\tｶﾞ字\t1\t20.000\t1\r\n2\tいあ\t1\t20.000\t1\r\n' >"$work/a.expected"
cmp -s "$work/a.tsv" "$work/a.expected"
check "the bigrams of a file, tab layout in UTF-8, ties in code order" $?

"$cli" --ngrams 2 --input-encoding auto --export - --format json "$work/a.txt" "$work/u.txt" >"$work/au.json"
python3 - "$work/au.json" <<'PYEOF'
import json, sys
d = json.load(open(sys.argv[1]))
rows = {r["ngram"]: (r["count"], r["docs"]) for r in d["rows"]}
assert d["summary"]["length"] == 2 and d["summary"]["ngrams"] == 7, d["summary"]
assert rows["あい"] == (3, 2) and rows["い\U00020BB7"] == (1, 1), rows
PYEOF
check "JSON: counts and docs over two files, a character CP932 cannot hold as a member" $?

for format in aligned comma space csv; do
  "$cli" --ngrams 3 --export - --format "$format" --no-header --sort code --order asc "$work/a.txt" >"$work/$format.txt"
  check "--format $format writes the three trigrams" $([ "$(wc -l <"$work/$format.txt")" -eq 2 ]; echo $?)
done

# Every input encoding and any --jobs: a corpus large enough to be cut into parts.
for ((k = 0; k < 40000; ++k)); do printf '\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7%d\n' "$k"; done >"$work/big.txt"
iconv -f CP932 -t UTF-8 "$work/big.txt" >"$work/big-utf8.txt"
for encoding in sjis utf-8; do
  file=$work/big.txt
  [ "$encoding" = utf-8 ] && file=$work/big-utf8.txt
  "$cli" --ngrams 2 --input-encoding "$encoding" --jobs 1 --export "$work/one.tsv" --format tab "$file" "$work/a.txt" >/dev/null
  "$cli" --ngrams 2 --input-encoding "$encoding" --jobs 4 --export "$work/four.tsv" --format tab "$file" "$work/a.txt" >/dev/null
  cmp -s "$work/one.tsv" "$work/four.tsv"
  check "$encoding: --jobs 4 gives the n-grams of --jobs 1" $?
done

# Saved in shards and merged: the n-grams of one run, and the report as without --ngrams.
"$cli" --ngrams 2 --save "$work/whole.kzs" --export "$work/whole.tsv" --format tab "$work/big.txt" "$work/a.txt" >"$work/whole.report"
"$cli" --ngrams 2 --save "$work/1.kzs" "$work/big.txt" >/dev/null
"$cli" --ngrams 2 --save "$work/2.kzs" "$work/a.txt" >/dev/null
"$cli" merge --ngrams 2 --export "$work/merged.tsv" --format tab "$work/1.kzs" "$work/2.kzs" >/dev/null
cmp -s "$work/whole.tsv" "$work/merged.tsv"
check "a merge of shards exports the n-grams of the whole run" $?
"$cli" "$work/big.txt" "$work/a.txt" >"$work/plain.report"
cmp -s "$work/whole.report" "$work/plain.report"
check "the report is the same with --ngrams" $?
python3 -c "import sqlite3, sys; db = sqlite3.connect(sys.argv[1]); assert db.execute('PRAGMA user_version').fetchone()[0] == 3" "$work/whole.kzs"
check "a survey with n-grams is format 3" $?
"$cli" --save "$work/plain.kzs" "$work/a.txt" >/dev/null
python3 -c "import sqlite3, sys; db = sqlite3.connect(sys.argv[1]); assert db.execute('PRAGMA user_version').fetchone()[0] == 2" "$work/plain.kzs"
check "a survey without n-grams stays format 2" $?
"$cli" merge --ngrams 3 --export - "$work/1.kzs" >/dev/null 2>"$work/err.txt"
check "merge --ngrams of another length is a usage error" $([ $? -eq 2 ] && grep -q 'no 3-grams' "$work/err.txt"; echo $?)
"$cli" merge --export - "$work/plain.kzs" "$work/2.kzs" >/dev/null 2>&1
check "a survey without n-grams does not merge with one that has them" $([ $? -eq 1 ]; echo $?)

# --find takes a word of N characters.
"$cli" --ngrams 2 --find いあ "$work/a.txt" >"$work/find.txt"
check "--find finds an n-gram" $(grep -q '発見！ No.4' "$work/find.txt"; echo $?)
"$cli" --ngrams 2 --find あいう "$work/a.txt" >/dev/null 2>&1
check "--find with a word of another length is a usage error" $([ $? -eq 2 ]; echo $?)
"$cli" --ngrams 4 "$work/a.txt" >/dev/null 2>&1
check "--ngrams 4 is a usage error" $([ $? -eq 2 ]; echo $?)

finish ngrams_test
