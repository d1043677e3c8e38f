#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kazoemi-cli's own messages follow the locale: Japanese from the build's catalogue under
# LANGUAGE=ja (with a UTF-8 locale), English under the C locale, while the report and the
# progress log stay the same bytes in either.
# Usage: messages_test.sh PATH-TO-kazoemi-cli PATH-TO-BUILT-CATALOGUE(kazoemi.mo of ja)
set -u
cli=$(realpath "$1")
mo=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
cd "$work"
export SOURCE_DATE_EPOCH=1700000000  # the same heading in every run
unset LANGUAGE LC_ALL LC_MESSAGES LANG KAZOEMI_LOCALEDIR

printf 'good \202\240\n' >good.txt
printf '\343\201\202\343\201\204\n' >utf8.txt  # あい in UTF-8, read as Shift_JIS

ja=(env LC_ALL=C.UTF-8 LANGUAGE=ja)
# LANGUAGE is ignored under the C locale, as the C library wants.
en=(env LC_ALL=C LANGUAGE=ja)

# name | arguments | exit status | Japanese line | English line
while IFS='|' read -r name args status want_ja want_en; do
  [ -z "$name" ] && continue
  read -r -a argv <<<"$args"
  "${ja[@]}" "$cli" "${argv[@]}" >/dev/null 2>ja.err
  check "$name: exit status under LANGUAGE=ja" $([ $? = "$status" ]; echo $?)
  check "$name: Japanese under LANGUAGE=ja (got: $(cat ja.err))" $([ "$(cat ja.err)" = "$want_ja" ]; echo $?)
  "${en[@]}" "$cli" "${argv[@]}" >/dev/null 2>en.err
  check "$name: exit status under LC_ALL=C" $([ $? = "$status" ]; echo $?)
  check "$name: English under LC_ALL=C (got: $(cat en.err))" $([ "$(cat en.err)" = "$want_en" ]; echo $?)
done <<'CASES'
usage error of the program|--null good.txt|2|kazoemi-cli: --null: --files-from と一緒に指定してください（--help を参照してください）|kazoemi-cli: --null: needs --files-from (see --help)
usage error of the parser|good.txt --bogus|2|kazoemi-cli: 余分な引数があります: --bogus（--help を参照してください）|kazoemi-cli: The following argument was not expected: --bogus (see --help)
value out of range|--jobs 0 good.txt|2|kazoemi-cli: --jobs: 値 0 が 1 から 1024 までの範囲にありません（--help を参照してください）|kazoemi-cli: --jobs: Value 0 not in range 1 to 1024 (see --help)
output among the inputs|--export good.txt good.txt|2|kazoemi-cli: --export good.txt: 入力ファイルには出力できません（--help を参照してください）|kazoemi-cli: --export good.txt: 入力ファイルには出力できません (see --help)
notice with a count|utf8.txt utf8.txt good.txt|0|kazoemi-cli: UTF-8 と見られるファイルが 2 個あります（--input-encoding auto にすると、その文字コードで読みます）|kazoemi-cli: 2 files look like UTF-8; --input-encoding auto reads them as such
where usage error of the parser|where --context x あ good.txt|2|kazoemi-cli where: --context: 値 x が 0 から 10000 までの範囲にありません（--help を参照してください）|kazoemi-cli where: --context: Value x not in range 0 to 10000 (see --help)
check with an unknown rule|check --rules bogus good.txt|2|kazoemi-cli: --rules bogus: 規則の一覧ではありません（--help を参照してください）|kazoemi-cli: --rules bogus: not a list of rules (see --help)
compare usage error|compare a.kzs b.kzs --sort x|2|kazoemi-cli compare: --sort: x は {g2,ratio} のどれでもありません（--help を参照してください）|kazoemi-cli compare: --sort: x not in {g2,ratio} (see --help)
CASES

# A UTF-8 locale without LANGUAGE speaks English too.
env LC_ALL=C.UTF-8 "$cli" --null good.txt 2>c-utf8.err
check "C.UTF-8 alone: English" $([ "$(cat c-utf8.err)" = "kazoemi-cli: --null: needs --files-from (see --help)" ]; echo $?)

# The report, the progress log and the export are the same bytes in either language.
for lang in ja en; do
  declare -n run=$lang
  "${run[@]}" "$cli" --log "$lang.log" --export "$lang.csv" --format csv good.txt >"$lang.out" 2>/dev/null
done
check "report: the same bytes under LANGUAGE=ja" $(cmp -s ja.out en.out; echo $?)
check "progress log: the same bytes under LANGUAGE=ja" $(cmp -s ja.log en.log; echo $?)
check "export: the same bytes under LANGUAGE=ja" $(cmp -s ja.csv en.csv; echo $?)

# KAZOEMI_LOCALEDIR names the catalogues' folder: one without a catalogue leaves the English.
mkdir empty
"${ja[@]}" KAZOEMI_LOCALEDIR="$work/empty" "$cli" --null good.txt 2>override.err
check "KAZOEMI_LOCALEDIR overrides the build's catalogue" \
  $([ "$(cat override.err)" = "kazoemi-cli: --null: needs --files-from (see --help)" ]; echo $?)

# An installed copy finds the catalogue of its own prefix (share/locale beside bin/).
mkdir -p prefix/bin prefix/share/locale/ja/LC_MESSAGES
cp "$cli" prefix/bin/kazoemi-cli
cp "$mo" prefix/share/locale/ja/LC_MESSAGES/kazoemi.mo
"${ja[@]}" prefix/bin/kazoemi-cli --null good.txt 2>installed.err
check "an installed copy: the catalogue of its prefix" \
  $([ "$(cat installed.err)" = "kazoemi-cli: --null: --files-from と一緒に指定してください（--help を参照してください）" ]; echo $?)

finish "messages"
