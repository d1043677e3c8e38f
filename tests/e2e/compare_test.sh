#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kazoemi-cli compare: the keyness figures against a computation of their own (from the counts the
# two surveys' JSON exports give), the same figures whether a side is one run or a merge of
# shards, the layouts, and the exit status of what cannot be compared.
# Usage: compare_test.sh PATH-TO-kazoemi-cli SOURCE-DIR
set -u
cli=$(realpath "$1")
cd "$2" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
export SOURCE_DATE_EPOCH=954579900

# A study with a character CP932 cannot hold (read as UTF-8), a reference of the other samples.
iconv -f CP932 -t UTF-8 samples/chapter1.txt >"$work/chapter1-utf8.txt"
printf '\xF0\xA0\xAE\xB7\xE3\x81\xAE\xE5\xAE\xB6\n' >>"$work/chapter1-utf8.txt"
"$cli" --input-encoding utf-8 "$work/chapter1-utf8.txt" --save "$work/study.kzs" \
  --export "$work/study.json" --format json --items char,count >/dev/null
"$cli" --input-encoding auto samples/morning.txt samples/broken.txt --save "$work/reference.kzs" \
  --export "$work/reference.json" --format json --items char,count >/dev/null
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --format json >"$work/compare.json"
check "compare exit status" $?

/usr/bin/python3 - "$work/study.json" "$work/reference.json" "$work/compare.json" <<'PY'
import json, math, sys
study, reference, compared = (json.load(open(p, encoding="utf-8")) for p in sys.argv[1:4])
def counts(export):
    return {row["label"]: row["count"] for row in export["rows"]}, export["summary"]["characters"]
a_counts, c = counts(study)
b_counts, d = counts(reference)
assert compared["study"]["characters"] == c and compared["reference"]["characters"] == d
assert {row["label"] for row in compared["rows"]} == set(a_counts) | set(b_counts)
def ll(x, e):
    return x * math.log(x / e) if x else 0.0
for row in compared["rows"]:
    a, b = a_counts.get(row["label"], 0), b_counts.get(row["label"], 0)
    assert (row["study"], row["reference"]) == (a, b), row
    e1, e2 = c * (a + b) / (c + d), d * (a + b) / (c + d)
    g2 = 2 * (ll(a, e1) + ll(b, e2))
    ratio = math.log2(((a or 0.5) / c) / ((b or 0.5) / d))
    assert abs(row["g2"] - g2) < 1e-9 and abs(row["log_ratio"] - ratio) < 1e-9, row
    marks = sum(g2 >= v for v in (3.84, 6.63, 10.83, 15.13))
    assert row["p"] == "*" * marks, row
    assert row["use"] == ("+" if a * d > b * c else "-" if a * d < b * c else "="), row
    assert (row["pct_diff"] is None) == (b == 0)
    if b:
        assert abs(row["pct_diff"] - (a / c - b / d) / (b / d) * 100) < 1e-9
g2s = [row["g2"] for row in compared["rows"]]
assert g2s == sorted(g2s, reverse=True)
PY
check "G2, Log Ratio, %DIFF, marks and direction agree with a computation of their own" $?

# A merge on either side compares as the one run of its files does.
"$cli" --input-encoding auto samples/morning.txt --save "$work/r1.kzs" >/dev/null
"$cli" --input-encoding auto samples/broken.txt --save "$work/r2.kzs" >/dev/null
"$cli" merge "$work/r1.kzs" "$work/r2.kzs" --save "$work/merged.kzs" >/dev/null
"$cli" compare "$work/study.kzs" "$work/merged.kzs" --format json | cmp -s - "$work/compare.json"
check "a merged reference compares as the single run" $?
"$cli" compare "$work/reference.kzs" "$work/study.kzs" --sort ratio >"$work/swapped.tsv"
"$cli" compare "$work/merged.kzs" "$work/study.kzs" --sort ratio | cmp -s - "$work/swapped.tsv"
check "a merged study compares as the single run" $?

# The tab layout: a header, then rows by Log Ratio, over-used first; --min-g2 and --show filter.
head -n 1 "$work/swapped.tsv" | grep -qx $'no\tchar\tstudy\treference\tstudy_pm\treference_pm\tg2\tp\tlog_ratio\tpct_diff\tuse'
check "tab layout header" $?
awk -F'\t' 'NR > 2 && $9 > prev { bad = 1 } NR > 1 { prev = $9 } END { exit bad }' "$work/swapped.tsv"
check "--sort ratio orders by Log Ratio" $?
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --min-g2 3.84 --no-header | awk -F'\t' '$7 < 3.84 { bad = 1 } END { exit bad }'
check "--min-g2 leaves out what is below it" $?
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --show kanji1,kanji2 --no-header --format tab \
  | cut -f2 | iconv -f UTF-8 -t CP932 >/dev/null
check "--show kanji1,kanji2 keeps kanji (no character outside CP932)" $?
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --encoding sjis | iconv -f CP932 -t UTF-8 | tr -d '\r' \
  | sed 's/U+20BB7/𠮷/' | cmp -s - <("$cli" compare "$work/study.kzs" "$work/reference.kzs")
check "--encoding sjis is the same table in CP932 (a character outside CP932 as its code point)" $?

# Every layout holds the values of the JSON: aligned, comma, space and csv (read by Python's csv) read
# back, in UTF-8 and in CP932, and the aligned lines as wide as their columns.
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --format json --items no,char,study,reference,study_pm,reference_pm,g2,p,log_ratio,pct_diff,use >"$work/numbered.json"
for layout in aligned comma space csv tab; do
  for encoding in utf-8 sjis; do
    "$cli" compare "$work/study.kzs" "$work/reference.kzs" --format $layout --encoding $encoding >"$work/layout-$layout-$encoding.txt"
  done
done
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --format csv --export "$work/exported.csv"
check "--export writes the file" $?
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --format csv --export - | cmp -s - "$work/exported.csv"
check "--export - is standard output" $?
/usr/bin/python3 - "$work" <<'PY'
import csv, io, json, re, sys
work = sys.argv[1]
numbered = json.load(open(f"{work}/numbered.json", encoding="utf-8"))
plain = json.load(open(f"{work}/compare.json", encoding="utf-8"))
# The row number is the only difference --items makes to JSON.
assert [{k: v for k, v in row.items() if k != "no"} for row in numbered["rows"]] == plain["rows"]
assert [row["no"] for row in numbered["rows"]] == list(range(1, len(plain["rows"]) + 1))

def expected(row, cp932):
    label = "U+20BB7" if cp932 and row["label"] == "\U00020BB7" else row["label"]
    pct = "inf" if row["pct_diff"] is None else f"{row['pct_diff']:.2f}"
    return [str(row["no"]), label, str(row["study"]), str(row["reference"]), f"{row['study_pm']:.2f}",
            f"{row['reference_pm']:.2f}", f"{row['g2']:.4f}", row["p"], f"{row['log_ratio']:.4f}", pct, row["use"]]

captions = ["No", "文字", "対象回数", "参照回数", "対象(ppm)", "参照(ppm)", "G2", "有意", "対数比", "%DIFF", "傾向"]
keys = ["no", "char", "study", "reference", "study_pm", "reference_pm", "g2", "p", "log_ratio", "pct_diff", "use"]
aligned = re.compile(r"^ *(\d+) +(\S+) +(\d+) +(\d+) +([\d.]+) +([\d.]+) +([\d.]+) *(\**) +(-?[\d.]+) +(-?[\d.]+|inf) +([-+=])$")
widths = [7, 6, 10, 10, 12, 12, 12, 6, 9, 12, 5]
for encoding, codec, end in (("utf-8", "utf-8", "\n"), ("sjis", "cp932", "\r\n")):
    cp932 = encoding == "sjis"
    for layout in ("aligned", "comma", "space", "csv", "tab"):
        raw = open(f"{work}/layout-{layout}-{encoding}.txt", "rb").read()
        text = raw.decode(codec)
        assert text.endswith(end) and (cp932 or "\r" not in text), (layout, encoding)
        if layout == "csv":
            lines = list(csv.reader(io.StringIO(text, newline="")))
        else:
            lines = text[: -len(end)].split(end)
        header, rows = lines[0], lines[1:]
        assert len(rows) == len(numbered["rows"]), (layout, encoding)
        if layout == "aligned":
            assert header.split() == captions
            # Widths count CP932 bytes (a character outside CP932 takes two places, as a full-width
            # one does); a code point too wide for its field is kept apart by a space.
            for line in text[: -len(end)].split(end):
                places = len(line.replace("\U00020BB7", "XX").encode("cp932"))
                assert places == sum(widths) + (2 if "U+20BB7" in line else 0), (line, encoding)
            got = [list(aligned.match(line).groups()) for line in rows]
        elif layout == "comma":
            assert header.split(",") == captions
            # The comma character stands bare in its field, so its row has one comma more.
            got = [fields if len(fields) == 11 else [fields[0], ","] + fields[3:] for fields in (line.split(",") for line in rows)]
        elif layout == "csv":
            assert header == captions
            got = rows
        else:
            assert header.split(" " if layout == "space" else "\t") == (keys if layout == "tab" else captions)
            got = [line.split(" " if layout == "space" else "\t") for line in rows]
        for fields, row in zip(got, numbered["rows"]):
            assert fields == expected(row, cp932), (layout, encoding, fields, row)
assert open(f"{work}/exported.csv", "rb").read() == open(f"{work}/layout-csv-utf-8.txt", "rb").read()
PY
check "aligned, comma, space, tab and csv hold the JSON's values in either encoding" $?
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --items char,g2 --format comma --no-header | head -n 1 \
  | grep -qx '[^,]*,[0-9.]*'
check "--items keeps the columns named" $?
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --items char,count >/dev/null 2>&1
check "an unknown column is a usage error" $(( $? == 2 ? 0 : 1 ))
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --export "$work/study.kzs" >/dev/null 2>&1
check "an export over a survey compared is refused" $(( $? == 2 ? 0 : 1 ))
"$cli" compare "$work/study.kzs" "$work/reference.kzs" >/dev/null
check "and leaves it whole" $?

# What cannot be compared.
"$cli" compare "$work/study.kzs" "$work/none.kzs" >/dev/null 2>"$work/err.txt"
check "a missing survey gives 1" $(( $? == 1 ? 0 : 1 ))
grep -q "none.kzs" "$work/err.txt"
check "and names it" $?
"$cli" compare "$work/study.kzs" >/dev/null 2>&1
check "one survey alone is a usage error" $(( $? == 2 ? 0 : 1 ))
"$cli" compare "$work/study.kzs" "$work/reference.kzs" --sort count >/dev/null 2>&1
check "an unknown sort is a usage error" $(( $? == 2 ? 0 : 1 ))

finish "e2e compare"
