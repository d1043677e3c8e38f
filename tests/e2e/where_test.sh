#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kazoemi-cli where and check on small fixtures and the samples: the exact lines, counts equal to
# the table's, the same output on any number of jobs and from a saved survey, the three formats,
# and the exit statuses a pipeline relies on.
# Usage: where_test.sh PATH-TO-kazoemi-cli SOURCE-DIR
set -u
cli=$(realpath "$1")
cd "$2" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# A Shift-JIS fixture: あ after a character, at a line's start before a CR LF, and at the end.
printf 'a\x82\xA0b\r\n\x82\xA0\n\xB6\xDE\x82\xA0' >"$work/a.txt"
got=$("$cli" where あ "$work/a.txt" --context 3)
want="$work/a.txt:1:2: a【あ】b↵あ
$work/a.txt:2:1: あb↵【あ】↵ｶﾞあ
$work/a.txt:3:2: あ↵ｶﾞ【あ】"
check "where: the lines of every occurrence (got '$got')" $([ "$got" = "$want" ]; echo $?)
got=$("$cli" where ｶﾞ "$work/a.txt" --context 0)
check "where: a voiced pair is one character (got '$got')" $([ "$got" = "$work/a.txt:3:1: 【ｶﾞ】" ]; echo $?)

# Counts equal to the table's: the survey's --find against the lines of where, on every job.
samples=(samples/chapter1.txt samples/morning.txt samples/broken.txt)
for word in の 、 ｶﾞ a; do
  table=$("$cli" --find "$word" --items count "${samples[@]}" 2>/dev/null | tail -1 | tr -d ' ')
  lines=$("$cli" where "$word" "${samples[@]}" | wc -l)
  check "where $word: as many as the table counts ($lines, table $table)" $([ "$lines" = "$table" ]; echo $?)
done
"$cli" where --class kanji1,kanji2 -j 1 "${samples[@]}" >"$work/j1.txt"
"$cli" where --class kanji1,kanji2 -j 8 "${samples[@]}" >"$work/j8.txt"
check "where: the same output on 1 and 8 jobs" $(cmp -s "$work/j1.txt" "$work/j8.txt" && [ -s "$work/j1.txt" ]; echo $?)
"$cli" "${samples[@]}" --save "$work/s.kzs" >/dev/null
"$cli" where --class kanji1,kanji2 --survey "$work/s.kzs" >"$work/survey.txt"
check "where --survey reads the survey's files" $(cmp -s "$work/j1.txt" "$work/survey.txt"; echo $?)
check "where --max 2" $([ "$("$cli" where の --max 2 "${samples[@]}" | wc -l)" = 2 ]; echo $?)
"$cli" where --class invalid samples/broken.txt --context 0 >"$work/invalid.txt"
"$cli" samples/broken.txt --log "$work/broken.log" >/dev/null
invalid=$(iconv -f CP932 -t UTF-8 "$work/broken.log" | grep -c '不正な文字コード')
check "where --class invalid: one line per error line of the log" \
  $([ "$(wc -l <"$work/invalid.txt")" = "$invalid" ] && [ "$invalid" -gt 0 ]; echo $?)

# The formats.
"$cli" where あ "$work/a.txt" --format json | python3 -c '
import json, sys
rows = json.load(sys.stdin)
assert [(r["line"], r["column"], r["char"]) for r in rows] == [(1, 2, "あ"), (2, 1, "あ"), (3, 2, "あ")], rows'
check "where --format json" $?
got=$("$cli" where あ "$work/a.txt" --format tsv --context 1 | head -2)
check "where --format tsv (got '$got')" \
  $([ "$got" = "$(printf 'path\tline\tcolumn\tchar\tleft\tright\n%s\t1\t2\tあ\ta\tb' "$work/a.txt")" ]; echo $?)
check "where --format json with nothing found is an empty array" \
  $([ "$("$cli" where 鬱 "$work/a.txt" --format json)" = "[]" ]; echo $?)

# Another encoding: a character CP932 cannot hold, in UTF-8 read by the automatic choice.
printf '\xE2\xBC\x88\xE3\x81\xA8\xE4\xBA\xBA\n' >"$work/u.txt"
got=$("$cli" where --class outside --input-encoding auto "$work/u.txt")
check "where --class outside in UTF-8 (got '$got')" $([ "$got" = "$work/u.txt:1:1: 【⼈】と人↵" ]; echo $?)

# Exit statuses.
"$cli" where 鬱 "$work/a.txt" >/dev/null
check "where: 1 when nothing is found" $([ $? = 1 ]; echo $?)
"$cli" where あ "$work/a.txt" "$work/missing.txt" >/dev/null 2>"$work/err.txt"
check "where: 1 when a file cannot be opened, which is named" \
  $([ $? = 1 ] && grep -q "missing.txt: ファイルのオープンエラーです" "$work/err.txt"; echo $?)
"$cli" where --class nosuch "$work/a.txt" >/dev/null 2>&1
check "where: 2 for an unknown class" $([ $? = 2 ]; echo $?)
"$cli" where >/dev/null 2>&1
check "where: 2 without CHARS" $([ $? = 2 ]; echo $?)

# check: a line per character with its rule and NFKC's suggestion, exit 1 when anything is found.
printf 'a\x87\x40b\n\xB6\xDE\xFA\x5C\xF0\x40\n' >"$work/c.txt"
got=$("$cli" check "$work/c.txt")
status=$?
want="$work/c.txt:1:2: ① NEC特殊文字 → 1
$work/c.txt:2:1: ｶﾞ 半角カナ → ガ
$work/c.txt:2:2: 纊 IBM拡張文字
$work/c.txt:2:3: $(printf '\xEE\x80\x80') 外字"
check "check: the findings (got '$got')" $([ "$got" = "$want" ] && [ $status = 1 ]; echo $?)
printf '\xE2\xBC\x88\xE2\xBA\x8C\n' >"$work/r.txt"
got=$("$cli" check --rules radicals --input-encoding utf-8 "$work/r.txt")
check "check --rules radicals on U+2F08 and U+2E8C (got '$got')" \
  $([ "$got" = "$work/r.txt:1:1: ⼈ 部首 → 人
$work/r.txt:1:2: ⺌ 部首 → 小" ]; echo $?)
got=$("$cli" check --rules outside-jis "$work/c.txt" | wc -l)
check "check --rules outside-jis takes the CP932 extensions ($got)" $([ "$got" = 3 ]; echo $?)
"$cli" check samples/morning.txt --rules nec,ibm,gaiji,invalid >/dev/null
check "check: 0 when nothing is found" $([ $? = 0 ]; echo $?)
"$cli" check "$work/missing.txt" >/dev/null 2>&1
check "check: 1 when a file cannot be opened" $([ $? = 1 ]; echo $?)
"$cli" check --rules nec,nosuch "$work/c.txt" >/dev/null 2>&1
check "check: 2 for an unknown rule" $([ $? = 2 ]; echo $?)
"$cli" check --format json "$work/c.txt" | python3 -c '
import json, sys
rows = json.load(sys.stdin)
assert [(r["rule"], r["suggestion"]) for r in rows] == [("nec", "1"), ("halfkana", "ガ"), ("ibm", ""), ("gaiji", "")], rows'
check "check --format json" $?

finish "e2e where"
