#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs kazoemi-cli as a user would and checks its output byte for byte and its exit status.
# Usage: cli_test.sh PATH-TO-kazoemi-cli SOURCE-DIR
set -u
cli=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

cd "$src"
export SOURCE_DATE_EPOCH=922957500  # 1999-04-01 09:05 UTC

# The whole report of the samples, as CP932 with CR LF, against the checked-in copy.
"$cli" --encoding sjis samples/broken.txt samples/chapter1.txt samples/morning.txt >"$work/report.txt"
check "samples exit status" $?
cmp -s "$work/report.txt" tests/e2e/expected/samples-report.txt
check "samples report matches tests/e2e/expected/samples-report.txt" $?

# UTF-8 output is the same report converted, with LF line ends.
"$cli" samples/broken.txt samples/chapter1.txt samples/morning.txt >"$work/report-utf8.txt"
iconv -f CP932 -t UTF-8 "$work/report.txt" | sed 's/\r$//' | cmp -s - "$work/report-utf8.txt"
check "utf-8 output is the converted report" $?

# The progress log file.
"$cli" --log "$work/progress.log" samples/broken.txt >/dev/null
printf -- '---  1 / 1 --- samples/broken.txt\r\n' >"$work/progress.expected"
printf '\x83\x47\x83\x89\x81\x5B  ==> \x95\x73\x90\xb3\x82\xc8\x95\xb6\x8e\x9a\x83\x52\x81\x5B\x83\x68   Line 2\r\n' >>"$work/progress.expected"
printf '\x83\x47\x83\x89\x81\x5B  ==> \x95\x73\x90\xb3\x82\xc8\x95\xb6\x8e\x9a\x83\x52\x81\x5B\x83\x68   Line 3\r\n' >>"$work/progress.expected"
printf '\x81\x45\x81\x45\x81\x45\x8f\x49\x97\xb9\r\n' >>"$work/progress.expected"
cmp -s "$work/progress.log" "$work/progress.expected"
check "progress log lines" $?

# Exit status: 1 when no file was processed, 2 for a usage error with one line on stderr.
: >"$work/empty.txt"
"$cli" "$work/empty.txt" "$work/missing.txt" >/dev/null 2>&1
check "no file processed gives 1" $(( $? == 1 ? 0 : 1 ))
"$cli" >/dev/null 2>"$work/err.txt"
check "no file named gives 2" $(( $? == 2 ? 0 : 1 ))
check "usage error is one line" $(( $(wc -l <"$work/err.txt") == 1 ? 0 : 1 ))
"$cli" --encoding latin1 samples/morning.txt >/dev/null 2>&1
check "bad encoding gives 2" $(( $? == 2 ? 0 : 1 ))
"$cli" --version | grep -q '^kazoemi-cli [0-9]'
check "--version" $?
"$cli" --help | grep -q -- '--encoding'
check "--help" $?

# A FIFO named as a FILE is read as a stream, as cat reads it; /dev/zero is turned away at once
# instead of being read forever, and fails the run.
mkfifo "$work/fifo"
{ cat samples/chapter1.txt >"$work/fifo" & }
timeout 20 "$cli" "$work/fifo" /dev/zero samples/morning.txt >"$work/special.txt" 2>"$work/special.err"
check "a named FIFO read, a device refused: exit status 1" $(( $? == 1 ? 0 : 1 ))
grep -q 'エラーファイル数  ： 1' "$work/special.txt" && grep -q '処理ファイル数    ： 2' "$work/special.txt"
check "the device is the one error file" $?
grep -qx "kazoemi-cli: /dev/zero: 通常のファイルではありません" "$work/special.err"
check "and is named on stderr with the reason" $?
# Standard input as "-", and a process substitution (a pipe named /dev/fd/N), give the file's table.
"$cli" samples/morning.txt --export - --format tab >"$work/file-table.txt"
"$cli" - --export - --format tab <samples/morning.txt | cmp -s - "$work/file-table.txt"
check "- reads standard input" $?
"$cli" <(cat samples/morning.txt) --export - --format tab | cmp -s - "$work/file-table.txt"
check "a process substitution is read as a stream" $?
cat samples/morning.txt | "$cli" - | grep -q '^ファイル名  ： -$'
check "the report names standard input -" $?

# The table: exported to a file in two layouts, and to standard output.
"$cli" samples/broken.txt samples/chapter1.txt samples/morning.txt --export "$work/table.txt" >/dev/null
cmp -s "$work/table.txt" tests/e2e/expected/samples-table.txt
check "aligned export matches tests/e2e/expected/samples-table.txt" $?
"$cli" samples/broken.txt samples/chapter1.txt samples/morning.txt --format comma --sort code \
  --order asc --items char,count,sjis,jis --no-header --export - --encoding sjis >"$work/table.csv"
cmp -s "$work/table.csv" tests/e2e/expected/samples-table-code.csv
check "comma export by code matches tests/e2e/expected/samples-table-code.csv" $?

# Search: by the character (typed in UTF-8), by its codes, a rejected word. Only the result is
# printed: the status text and, when found, the row as the aligned export shows it, header included.
"$cli" samples/morning.txt --find の >"$work/find.txt"
check "find exit status" $?
cat >"$work/find.expected" <<'EOF'
・・・発見！ No.1
     No   順位  文字  使用回数  頻度(%) S-JIS   JIS
      1      1    の         8    5.882  82CC  244E
EOF
cmp -s "$work/find.txt" "$work/find.expected"
check "find by character prints the status and the row" $?
"$cli" samples/morning.txt --find 244e --by jis --items char,count --no-header --encoding sjis >"$work/find.txt"
printf '\x81\x45\x81\x45\x81\x45\x94\xad\x8c\xa9\x81\x49 No.1\r\n    \x82\xcc         8\r\n' >"$work/find.expected"
cmp -s "$work/find.txt" "$work/find.expected"
check "find by JIS code: CP932, the columns of --items, no header" $?
"$cli" samples/morning.txt --find ffff --by sjis >"$work/find.txt"
check "find nothing: the exit status of the run" $?
check "find nothing prints the status alone" $([ "$(cat "$work/find.txt")" = "見つかりませんでした" ]; echo $?)
"$cli" samples/morning.txt --find の --export - --items char --no-header --format comma >"$work/find.txt"
check "find with the export on standard output: the result, then the table" \
  $([ "$(sed -n 1p "$work/find.txt")" = "・・・発見！ No.1" ] && [ "$(sed -n 2p "$work/find.txt")" = "    の" ] \
    && [ "$(sed -n 3p "$work/find.txt")" = "の" ] && [ "$(wc -l <"$work/find.txt")" -gt 10 ]; echo $?)
"$cli" samples/morning.txt --find 0x82cc --by sjis >/dev/null 2>"$work/err.txt"
check "rejected word gives 2" $(( $? == 2 ? 0 : 1 ))
grep -q '検索語が不正です' "$work/err.txt"
check "rejected word message" $?

# The table of search words the window and Python run as well: each answer the same here.
searchFailures=0
while IFS= read -r line; do
  case $line in '#'*) continue ;; esac
  # Split by hand: read would take two tabs in a row (an empty word) for one.
  method=${line%%$'\t'*} rest=${line#*$'\t'}
  word=${rest%%$'\t'*} answer=${rest#*$'\t'}
  out=$("$cli" --input-encoding utf-8 tests/data/search-text.txt --find "$word" --by "$method" 2>"$work/err.txt")
  status=$?
  case $answer in
    invalid) [ "$status" -eq 2 ] && grep -q '検索語が不正です' "$work/err.txt" ;;
    none) [ "$status" -eq 0 ] && [ "$out" = "見つかりませんでした" ] ;;
    *) [ "$status" -eq 0 ] && [ "$(printf '%s\n' "$out" | head -n 1)" = "・・・発見！ No.$answer" ] ;;
  esac || { echo "search $method '$word': expected $answer, got status $status: $out" >&2; searchFailures=1; }
done <tests/data/search-words.tsv
check "the table of search words" $searchFailures

# CSV: every row read back by Python's csv module and by pandas is the table's values, the rows of
# the quote and the comma included; the comma layout of the same rows is bare.
printf '"",,"\t\t  a\x81\x40\xb6\xde\xb1\x88\x9f\x82\x40' >"$work/csv.txt"
for encoding in sjis utf-8 utf-8-bom; do
  "$cli" "$work/csv.txt" --export "$work/table-$encoding.csv" --format csv --export-encoding "$encoding" \
    --items no,rank,char,count,freq,sjis,jis,unicode
done
"$cli" "$work/csv.txt" --export - --format json --items no,rank,char,count,freq,sjis,jis,unicode >"$work/csv.json"
/usr/bin/python3 - "$work" <<'PY'
import csv, json, sys
import pandas as pd
work = sys.argv[1]
rows = json.load(open(f"{work}/csv.json", encoding="utf-8"))["rows"]
assert {r["label"] for r in rows} >= {'"', ",", "TAB", "SPC", "WSP", "ｶﾞ", "ｱ", "亜", "<8240>"}, rows
want = [[str(r["no"]), str(r["rank"]), r["label"], str(r["count"]), f'{r["freq"] * 100:.3f}',
         f'{r["sjis"]:04X}', f'{r["jis"]:04X}', r["unicode"]] for r in rows]
for encoding, codec in (("sjis", "cp932"), ("utf-8", "utf-8"), ("utf-8-bom", "utf-8-sig")):
    path = f"{work}/table-{encoding}.csv"
    raw = open(path, "rb").read()
    assert raw.count(b"\r\n") == len(rows) + 1 and raw.count(b"\n") == len(rows) + 1, (encoding, raw)
    with open(path, encoding=codec, errors="replace" if codec == "cp932" else "strict", newline="") as f:
        got = list(csv.reader(f))
    assert got[0] == ["No", "順位", "文字", "使用回数", "頻度(%)", "S-JIS", "JIS", "Unicode"], got[0]
    if codec != "cp932":
        assert got[1:] == want, (encoding, got, want)
    else:  # 0x8240 is no character, and Python's codec reads it as something else
        assert [g for g in got[1:] if g[5] != "8240"] == [w for w in want if w[5] != "8240"], got
    frame = pd.read_csv(path, encoding=codec, dtype=str, keep_default_na=False,
                        encoding_errors="replace")
    assert len(frame) == len(rows) and list(frame.columns) == got[0], (encoding, frame)
    assert frame.values.tolist() == got[1:], (encoding, frame.values.tolist())
PY
check "csv export reads back by csv and pandas as the table" $?
"$cli" "$work/csv.txt" --export - --format comma --items char,count --no-header --sort code --order asc | head -n 3 \
  >"$work/comma.txt"
printf '%s\n' 'TAB,2' 'SPC,2' '",3' | cmp -s - "$work/comma.txt"
check "the comma layout stays bare" $?

# Nothing to show: both messages, no file written.
"$cli" samples/morning.txt --show tab --export "$work/none.txt" >/dev/null 2>"$work/err.txt"
grep -q '表示条件に該当するデータがありません' "$work/err.txt" && grep -q '出力データがありません' "$work/err.txt" \
  && [ ! -e "$work/none.txt" ]
check "empty table writes no export" $?

# The log file gets one block per run, the first left as it was.
"$cli" samples/morning.txt --log-file "$work/runs.log" >/dev/null
cp "$work/runs.log" "$work/first.log"
"$cli" samples/broken.txt --log-file "$work/runs.log" >/dev/null
first_size=$(stat -c %s "$work/first.log")
cmp -s -n "$first_size" "$work/first.log" "$work/runs.log" && [ "$(stat -c %s "$work/runs.log")" -gt "$first_size" ]
check "log file appended" $?
# The block: the heading with the date and time, the --log lines, an empty line.
"$cli" samples/broken.txt samples/morning.txt --log "$work/lines.log" --log-file "$work/block.log" >/dev/null
{ printf '\x81\x9c1999/04/01  9:05\r\n'; cat "$work/lines.log"; printf '\r\n'; } | cmp -s - "$work/block.log"
check "log file block: heading, the progress lines, an empty line" $?
# A device is no place for an export: refused, and left the device it is (outputs_test.sh tries
# the other targets and a full disk).
"$cli" samples/morning.txt --export /dev/full >/dev/null 2>"$work/err.txt"
check "export failure gives 1" $(( $? == 1 ? 0 : 1 ))
grep -q '/dev/full: 通常のファイルではありません' "$work/err.txt"
check "export failure names the file and the reason" $?
check "export failure: /dev/full is still a device" $([ -c /dev/full ]; echo $?)

# Several jobs read ahead, but the report and the progress log are those of one job.
"$cli" --jobs 1 --encoding sjis --log "$work/jobs1.log" samples/broken.txt samples/chapter1.txt \
  samples/morning.txt samples/broken.txt >"$work/jobs1.txt"
"$cli" --jobs 3 --encoding sjis --log "$work/jobs3.log" samples/broken.txt samples/chapter1.txt \
  samples/morning.txt samples/broken.txt >"$work/jobs3.txt"
cmp -s "$work/jobs1.txt" "$work/jobs3.txt" && cmp -s "$work/jobs1.log" "$work/jobs3.log"
check "--jobs 3 gives the output of --jobs 1" $?
# The report leaves as each file is done; for any number of jobs it is still the checked-in one.
for jobs in 1 2 3 4 5 6 7 8; do
  "$cli" --jobs "$jobs" --encoding sjis samples/broken.txt samples/chapter1.txt samples/morning.txt \
    >"$work/report.txt"
  cmp -s "$work/report.txt" tests/e2e/expected/samples-report.txt
  check "--jobs $jobs report matches tests/e2e/expected/samples-report.txt" $?
done
"$cli" --jobs 0 samples/morning.txt >/dev/null 2>&1
check "--jobs 0 gives 2" $(( $? == 2 ? 0 : 1 ))

# Other input encodings: the samples in UTF-8, UTF-16 and EUC-JP, named and found, give the table
# the Shift-JIS samples give; each file's report names its encoding.
"$cli" samples/chapter1.txt samples/morning.txt --export - --format tab --encoding sjis >"$work/sjis-table.txt"
iconv -f CP932 -t UTF-8 samples/chapter1.txt >"$work/chapter1-utf8.txt"
{ printf '\xFF\xFE'; iconv -f CP932 -t UTF-16LE samples/morning.txt; } >"$work/morning-utf16.txt"
iconv -f CP932 -t EUC-JP samples/morning.txt >"$work/morning-eucjp.txt"
"$cli" --input-encoding auto "$work/chapter1-utf8.txt" "$work/morning-utf16.txt" --export - --format tab \
  --encoding sjis >"$work/auto-table.txt"
cmp -s "$work/sjis-table.txt" "$work/auto-table.txt"
check "auto: UTF-8 and UTF-16 samples give the Shift-JIS table" $?
"$cli" --input-encoding utf-8 "$work/chapter1-utf8.txt" --export - --format tab --encoding sjis >"$work/utf8-table.txt"
"$cli" samples/chapter1.txt --export - --format tab --encoding sjis | cmp -s - "$work/utf8-table.txt"
check "utf-8 named gives the Shift-JIS table" $?
"$cli" --input-encoding euc-jp "$work/morning-eucjp.txt" --export - --format tab --encoding sjis >"$work/euc-table.txt"
"$cli" samples/morning.txt --export - --format tab --encoding sjis | cmp -s - "$work/euc-table.txt"
check "euc-jp named gives the Shift-JIS table" $?
# Encoding names as users write them, for input and output alike.
for names in "UTF8 cp932" "Utf_8 Shift_JIS" "utf-8 SJIS"; do
  set -- $names
  "$cli" --input-encoding "$1" "$work/chapter1-utf8.txt" --export - --format tab --encoding "$2" \
    | cmp -s - "$work/utf8-table.txt"
  check "--input-encoding $1 --encoding $2 read as utf-8 and written as sjis" $?
done
"$cli" --input-encoding auto "$work/chapter1-utf8.txt" "$work/morning-eucjp.txt" >"$work/auto-report.txt"
grep -q '^文字コード  ： UTF-8$' "$work/auto-report.txt" && grep -q '^文字コード  ： EUC-JP$' "$work/auto-report.txt" \
  && [ "$(grep -c '^■CP932外 ' "$work/auto-report.txt")" = 3 ]
check "auto report names the encodings and counts characters outside CP932" $?

# Shift_JIS mode reads them as before, with one warning line; nothing else changes.
"$cli" --encoding sjis samples/broken.txt "$work/chapter1-utf8.txt" "$work/morning-utf16.txt" >"$work/warned.txt" \
  2>"$work/err.txt"
[ "$(cat "$work/err.txt")" = "kazoemi-cli: 1 file looks like UTF-8, 1 like UTF-16LE; --input-encoding auto reads them as such" ]
check "one warning line for files that look like another encoding" $?
"$cli" --encoding sjis --input-encoding sjis samples/broken.txt samples/chapter1.txt samples/morning.txt 2>"$work/err.txt" \
  | cmp -s - tests/e2e/expected/samples-report.txt && [ ! -s "$work/err.txt" ]
check "--input-encoding sjis: the samples report, no warning" $?
"$cli" --input-encoding latin1 samples/morning.txt >/dev/null 2>&1
check "bad input encoding gives 2" $(( $? == 2 ? 0 : 1 ))
# The kernels forced for every encoding: each name counts alike, a name of none is refused before
# anything is read.
for kernels in portable avx2 avx512; do
  KAZOEMI_BLOCK_LOOP=$kernels "$cli" --encoding sjis --input-encoding auto "$work/chapter1-utf8.txt" \
    "$work/morning-eucjp.txt" "$work/morning-utf16.txt" 2>/dev/null | cmp -s - <("$cli" --encoding sjis \
    --input-encoding auto "$work/chapter1-utf8.txt" "$work/morning-eucjp.txt" "$work/morning-utf16.txt" 2>/dev/null)
  check "KAZOEMI_BLOCK_LOOP=$kernels: the same report" $?
done
# JIS X 0213: a file in Shift_JIS-2004, named and found, its table with the 面区点 column, and the
# same table from a saved survey of it.
printf '\xe3\x81\x8b\xe3\x82\x9a\xf0\xa0\x80\x8b\xe4\xbf\xb1\xf0\xa0\x82\x89\xe6\xbc\xa2\n' | iconv -f UTF-8 -t SHIFT_JISX0213 \
  >"$work/jis2004.txt"
"$cli" --input-encoding shift_jis-2004 "$work/jis2004.txt" --export - --format tab --items char,count,menkuten \
  --sort code --save "$work/jis2004.kzm" >"$work/jis2004-table.txt"
printf '%s\t1\t\n' か 漢 >"$work/jis2004-expected.txt"
printf 'U+309A\t1\tJIS外\nU+4FF1\t1\t第3水準1-14-1\nU+2000B\t1\t第3水準1-14-2\nU+20089\t1\t第4水準2-1-1\n' \
  >>"$work/jis2004-expected.txt"
tail -n +2 "$work/jis2004-table.txt" | sort | cmp -s - <(sort "$work/jis2004-expected.txt")
check "shift_jis-2004: each character, in CP932 or by code point with its place in JIS X 0213" $?
"$cli" merge "$work/jis2004.kzm" --export - --format tab --items char,count,menkuten --sort code \
  | cmp -s - "$work/jis2004-table.txt"
check "shift_jis-2004: a saved survey gives the same table" $?
"$cli" --input-encoding auto "$work/jis2004.txt" --export - --format tab --items char,count,menkuten --sort code \
  | cmp -s - "$work/jis2004-table.txt"
check "shift_jis-2004 found by the automatic choice" $?
KAZOEMI_BLOCK_LOOP=AVX-512 "$cli" samples/morning.txt >"$work/out.txt" 2>"$work/err.txt"
[ $? -eq 2 ] && [ ! -s "$work/out.txt" ] &&
  [ "$(cat "$work/err.txt")" = "kazoemi-cli: KAZOEMI_BLOCK_LOOP=AVX-512 names no kernels; it takes portable, avx2, avx512" ]
check "an unknown KAZOEMI_BLOCK_LOOP is refused with status 2" $?

# Exports for other tools: the same table in UTF-8 (with a byte-order mark when asked) and as JSON,
# whose rows carry the aligned export's cells.
"$cli" samples/morning.txt --export "$work/table-bom.csv" --format comma --export-encoding utf-8-bom >/dev/null
"$cli" samples/morning.txt --export - --format comma --encoding sjis | iconv -f CP932 -t UTF-8 \
  | { printf '\xEF\xBB\xBF'; cat; } | cmp -s - "$work/table-bom.csv"
check "utf-8-bom export is the CP932 export converted, after a byte-order mark" $?
# A named export encoding holds on standard output too, whatever --encoding the terminal has.
"$cli" samples/morning.txt --export "$work/table-sjis.csv" --format comma >/dev/null
"$cli" samples/morning.txt --export - --format comma --export-encoding sjis | cmp -s - "$work/table-sjis.csv"
check "--export - --export-encoding sjis writes the CP932 file's bytes" $?
"$cli" samples/morning.txt --export - --format comma --export-encoding utf-8-bom | cmp -s - "$work/table-bom.csv"
check "--export - --export-encoding utf-8-bom writes the file's bytes" $?
"$cli" samples/morning.txt --export - --format json --encoding sjis >"$work/table.json"
"$cli" samples/morning.txt --export - --format tab --no-header >"$work/table.tsv"
/usr/bin/python3 - "$work/table.json" "$work/table.tsv" <<'PY'
import json, sys
table = json.load(open(sys.argv[1], encoding="utf-8"))
rows = [line.split("\t") for line in open(sys.argv[2], encoding="utf-8").read().splitlines()]
assert table["summary"]["files"] == 1 and table["summary"]["processed"] == 1, table["summary"]
assert table["summary"]["rows"] == len(rows) == len(table["rows"])
for got, want in zip(table["rows"], rows):
    assert [str(got["no"]), str(got["rank"]), got["label"], str(got["count"])] == want[:4], (got, want)
    # The share exactly, of which the table's percent is the rounding; codes as integers.
    assert got["freq"] == got["count"] / table["summary"]["characters"], (got, want)
    assert f'{got["freq"] * 100:.3f}' == want[4], (got, want)
    assert [f'{got["sjis"]:04X}', f'{got["jis"]:04X}'] == want[5:], (got, want)
PY
check "json export parses back to the table" $?
# The figures of the table shown (the kanji of one sample): 52 kanji, 49 distinct, the same sums
# as the export's rows.
"$cli" samples/morning.txt --stats --show kanji1,kanji2 --kanjidic "$work/none" --export "$work/stats-table.txt" 2>"$work/err.txt" \
  | tail -n 7 >"$work/stats.txt"
[ ! -s "$work/err.txt" ] || echo "unexpected: $(cat "$work/err.txt")" >>"$work/stats.txt"
printf '%s\n' "延べ字数          ： 52" "異なり字数        ： 49" "50%を占める字数   ： 23" "80%を占める字数   ： 39" \
  "90%を占める字数   ： 44" "95%を占める字数   ： 47" "99%を占める字数   ： 49" | cmp -s - "$work/stats.txt"
check "--stats gives the figures of the table shown" $?
"$cli" samples/morning.txt --export - --format tab --show kanji1,kanji2 --no-header \
  | awk -F'\t' '{ s += $4; n++ } END { exit !(s == 52 && n == 49) }'
check "--stats agrees with the exported rows" $?
# KANJIDIC's columns from the named file; without it they are empty and a warning says why.
printf '\x93\xfa\x88\x9f\x82\xa0\r\n' >"$work/kanji.txt"  # 日亜あ
"$cli" "$work/kanji.txt" --kanjidic tests/data/kanjidic-sample --export - --format tab --sort code --order asc \
  --items char,level,news >"$work/levels.tsv" 2>"$work/err.txt"
printf '%s\n' "文字	区分	新聞順位" "あ		" "亜	常用	1509" "日	教育1	1" | cmp -s - "$work/levels.tsv" && [ ! -s "$work/err.txt" ]
check "level and news from --kanjidic" $?
"$cli" "$work/kanji.txt" --kanjidic tests/data/kanjidic-sample --stats | tail -n 1 >"$work/shares.txt"
[ "$(cat "$work/shares.txt")" = "漢字の区分        ： 教育 50.0%, 常用 50.0%, 人名用 0.0%, 表外 0.0%" ]
check "--stats gives the kanji lists' shares" $?
"$cli" "$work/kanji.txt" samples/morning.txt --kanjidic tests/data/kanjidic-sample --show joyo,kanji1,kanji2 --export - \
  --items char --no-header --format tab >"$work/joyo.txt"
[ "$(cat "$work/joyo.txt")" = "亜" ]
check "--show joyo keeps only the kanji of that list" $?
"$cli" "$work/kanji.txt" --kanjidic "$work/none" --export - --items char,news >/dev/null 2>"$work/err.txt"
[ "$(cat "$work/err.txt")" = "kazoemi-cli: KANJIDIC ($work/none) が読めないため、区分と新聞順位は空欄になり、漢字の区分では絞り込めません" ]
check "missing KANJIDIC: one warning" $?
"$cli" samples/morning.txt --export - --export-encoding latin1 >/dev/null 2>&1
check "bad export encoding gives 2" $(( $? == 2 ? 0 : 1 ))

# The progress line on a terminal (script(1) gives stderr one) names the program, and is written a
# few times a second rather than once per file.
if command -v script >/dev/null; then
  mkdir "$work/many"
  for i in $(seq 1 500); do printf 'abc\r\n' >"$work/many/$i.txt"; done
  script -qec "'$cli' -j1 '$work'/many/*.txt >/dev/null" /dev/null | tr '\r' '\n' >"$work/tty.txt"
  shown=$(grep -c '^kazoemi-cli: file [0-9]' "$work/tty.txt")
  [ "$shown" -ge 1 ] && [ "$shown" -lt 500 ]
  check "progress line names kazoemi-cli and is not written per file ($shown times)" $?
fi

finish "e2e"
