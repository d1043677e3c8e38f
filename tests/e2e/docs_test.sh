#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The help, the man pages and the bash completion against the program itself: every option of
# --help is in the man page and completes, the choices complete as the program takes them, and the
# pages read without a warning.
# Usage: docs_test.sh PATH-TO-kazoemi-cli SOURCE-DIR BUILD-DIR
set -u
cli=$(realpath "$1")
src=$2
build=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

"$cli" --help >"$work/help.txt"
check "--help exit status" $?
# Long options as --help lists them ("  -r,--recursive", "  --show LIST").
grep -o -- '--[a-z][a-z-]*' "$work/help.txt" | sort -u >"$work/options.txt"
check "--help lists the options" $([ "$(wc -l <"$work/options.txt")" -gt 15 ]; echo $?)
check "--help fits 80 columns" $(awk 'length($0) > 80 { bad = 1 } END { exit bad }' "$work/help.txt"; echo $?)
check "--help shows choices as words, never CLI11's mappings" \
  $(! grep -q -e '->' -e 'ENUM' -e 'value in' "$work/help.txt"; echo $?)
grep -q -- '--encoding sjis|utf-8' "$work/help.txt" && grep -q '(default: utf-8)' "$work/help.txt"
check "--help: a choice with its default" $?

# The man pages read without a warning, and the CLI's names every option.
for page in kazoemi-cli kazoemi; do
  [ -f "$build/dist/$page.1" ] || continue
  groff -man -ww -z -Tutf8 -K utf8 "$build/dist/$page.1" 2>"$work/groff.txt"
  check "$page.1 reads without a warning" $([ ! -s "$work/groff.txt" ]; echo $?)
done
while read -r option; do
  grep -q -- "${option//-/\\\\-}" "$build/dist/kazoemi-cli.1"
  check "kazoemi-cli.1 describes $option" $?
done <"$work/options.txt"

# The completion script: the options, each choice option's words, comma lists, paths.
complete() {  # the words of a command line, the last one being completed; prints one reply a line
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
           _kazoemi_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$src/dist/kazoemi-cli.bash" kazoemi-cli "$@"
}
complete -- | sort -u >"$work/completed.txt"
comm -23 "$work/options.txt" "$work/completed.txt" >"$work/missing.txt"
check "every option of --help completes (missing: $(tr '\n' ' ' <"$work/missing.txt"))" $([ ! -s "$work/missing.txt" ]; echo $?)
comm -13 "$work/options.txt" "$work/completed.txt" >"$work/extra.txt"
check "no option completes that --help lacks (extra: $(tr '\n' ' ' <"$work/extra.txt"))" $([ ! -s "$work/extra.txt" ]; echo $?)

# name | words before the one completed | the word | the replies
while IFS='|' read -r name before word want; do
  [ -z "$name" ] && continue
  eval "set -- $before"
  got=$(cd "$src" && complete "$@" "$word" | tr '\n' ' ' | sed 's/ $//')
  check "complete $name: '$want' (got '$got')" $([ "$got" = "$want" ]; echo $?)
done <<'ROWS'
an encoding|--encoding|u|utf-8
a sort key after =|--sort =|co|count code
the layouts|--format||aligned comma tab space json csv
export encodings|--export-encoding|utf|utf-8 utf-8-bom
search methods|--by|s|sjis
a comma list, the name after the comma|--show|tab,kan|tab,kana tab,kanji1 tab,kanji2
a name already in the list is not offered again|--items|no,rank,c|no,rank,char no,rank,count no,rank,cum
the only name left is one already chosen|--show|tab,t|
export columns|--items|no,r|no,rank
added export columns|--items|no,c|no,char no,count no,cum
a path for --export|--export|samples/m|samples/morning.txt
a path as a FILE|samples/broken.txt|samples/c|samples/chapter1.txt
no words for --jobs|--jobs||
the merge command||mer|merge
the compare command||comp|compare
compare's sort keys|compare --sort||g2 ratio
compare's layouts|compare a.kzs --format||aligned comma tab space csv json
compare's columns|compare a.kzs --items|g2,l|g2,log_ratio
a merge's options, none that reads files|merge|--s|--show --sort --stats --save
ROWS

# A merge's help lists what a merge takes, and the man page describes the merge.
"$cli" merge --help >"$work/merge-help.txt"
check "merge --help exit status" $?
check "merge --help lists no option that reads files" \
  $(! grep -q -e '--files-from' -e '--recursive' -e '--jobs' -e '--input-encoding' "$work/merge-help.txt"; echo $?)
grep -q 'kazoemi-cli merge' "$build/dist/kazoemi-cli.1"
check "kazoemi-cli.1 describes kazoemi-cli merge" $?

# where and check: their options in the man page and in both completions, their choices as the
# program takes them.
for command in where check; do
  "$cli" $command --help >"$work/$command-help.txt"
  check "$command --help exit status" $?
  check "$command --help fits 80 columns" $(awk 'length($0) > 80 { bad = 1 } END { exit bad }' "$work/$command-help.txt"; echo $?)
  grep -o -- '--[a-z][a-z-]*' "$work/$command-help.txt" | sort -u >"$work/$command-options.txt"
  while read -r option; do
    grep -q -- "${option//-/\\\\-}" "$build/dist/kazoemi-cli.1"
    check "kazoemi-cli.1 describes $command $option" $?
  done <"$work/$command-options.txt"
  grep -q "kazoemi-cli $command" "$build/dist/kazoemi-cli.1"
  check "kazoemi-cli.1 describes kazoemi-cli $command" $?
  complete $command -- | sort -u >"$work/$command-completed.txt"
  check "bash completes the options of $command --help" \
    $(cmp -s <(grep -- '^--' "$work/$command-completed.txt") "$work/$command-options.txt"; echo $?)
  if command -v zsh >/dev/null; then
    zsh -f "$src/tests/e2e/zsh_completion_stub.zsh" "$src/dist/_kazoemi-cli" $command "" |
      grep -o -- '--[a-z][a-z-]*' | sort -u >"$work/$command-zsh.txt"
    check "zsh offers the options of $command --help" $(cmp -s "$work/$command-zsh.txt" "$work/$command-options.txt"; echo $?)
  fi
  for value in text tsv json; do
    offered=$(complete $command --format "$value" | grep -cx -- "$value")
    words=(samples/morning.txt)
    [ $command = where ] && words=(の samples/morning.txt)
    (cd "$src" && "$cli" $command --format "$value" "${words[@]}" >/dev/null 2>&1)
    status=$?
    check "$command --format $value completes and is taken" $([ "$offered" = 1 ] && [ $status -le 1 ]; echo $?)
  done
done
got=$(complete where --class kana,iz | tr '\n' ' ' | sed 's/ $//')
check "complete where --class: a comma list (got '$got')" $([ "$got" = "kana,izon" ]; echo $?)
got=$(complete check --rules nec,outside | tr '\n' ' ' | sed 's/ $//')
check "complete check --rules: a comma list (got '$got')" $([ "$got" = "nec,outside-jis" ]; echo $?)
for name in all nec ibm gaiji halfkana radicals compat invalid outside-jis; do
  (cd "$src" && "$cli" check --rules "$name" samples/morning.txt >/dev/null 2>&1)
  check "check --rules $name is taken" $([ $? -le 1 ]; echo $?)
done
for name in tab space ascii kana zspace kanji1 kanji2 other izon outside invalid; do
  (cd "$src" && "$cli" where --class "$name" --max 1 samples/morning.txt >/dev/null 2>&1)
  check "where --class $name is taken" $([ $? -le 1 ]; echo $?)
done

# Every choice the completion offers is one the program takes.
for pair in "--encoding sjis" "--encoding utf-8" "--sort count" "--sort code" "--order desc" "--order asc" \
  "--ties dense" "--ties skip" "--format aligned" "--format comma" "--format tab" "--format space" \
  "--by char" "--by sjis" "--by jis"; do
  read -r option value <<<"$pair"
  offered=$(complete "$option" "$value" | grep -cx -- "$value")
  (cd "$src" && "$cli" "$option" "$value" samples/morning.txt >/dev/null 2>&1)
  status=$?
  [ "$option" = --by ] && status=0  # --by alone, without --find, is taken and ignored
  check "$option $value completes and is taken" $([ "$offered" = 1 ] && [ "$status" -eq 0 ]; echo $?)
done

# compare: its help's options complete, in bash and zsh, and the man page describes it.
"$cli" compare --help >"$work/compare-help.txt"
check "compare --help exit status" $?
grep -E '^ +-' "$work/compare-help.txt" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u >"$work/compare-options.txt"
complete compare -- | sort -u | cmp -s - "$work/compare-options.txt"
check "bash completes compare's options" $?
while read -r option; do
  grep -q -- "${option//-/\\\\-}" "$build/dist/kazoemi-cli.1"
  check "kazoemi-cli.1 describes compare's $option" $?
done <"$work/compare-options.txt"
grep -q 'kazoemi-cli compare' "$build/dist/kazoemi-cli.1"
check "kazoemi-cli.1 describes kazoemi-cli compare" $?

# The zsh completion: it reads, offers every option --help lists (a merge none that reads files),
# and the same words for each choice option as the bash completion.
if command -v zsh >/dev/null; then
  zsh -n "$src/dist/_kazoemi-cli"
  check "_kazoemi-cli reads as zsh" $?
  zspecs() { zsh -f "$src/tests/e2e/zsh_completion_stub.zsh" "$src/dist/_kazoemi-cli" "$@"; }
  zspecs "" | grep -o -- '--[a-z][a-z-]*' | sort -u >"$work/zsh-options.txt"
  check "zsh offers the options of --help" $(cmp -s "$work/options.txt" "$work/zsh-options.txt"; echo $?)
  check "zsh: a merge's options, none that reads files" \
    $(! zspecs merge "" | grep -q -e '--files-from' -e '--recursive' -e '--jobs' -e '--input-encoding'; echo $?)
  zspecs compare "" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u | cmp -s - "$work/compare-options.txt"
  check "zsh offers compare's options" $?
  for option in --encoding --input-encoding --sort --order --ties --format --export-encoding --by; do
    want=$(complete "$option" "" | tr '\n' ' ' | sed 's/ $//')
    got=$(zspecs "" | grep -- "^$option=" | sed 's/.*:(\(.*\))$/\1/')
    check "zsh $option offers '$want' (got '$got')" $([ "$got" = "$want" ]; echo $?)
  done
fi

# Every source file names its licence.
unlicensed=$(cd "$src" && find src python tests fuzz bench scripts cmake \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.py' -o -name '*.pyi' -o -name '*.sh' -o -name CMakeLists.txt \) \
  -type f -exec grep -L 'SPDX-License-Identifier: MIT' {} + | tr '\n' ' ')
check "every source file has its SPDX line (missing: $unlicensed)" $([ -z "$unlicensed" ]; echo $?)

finish "e2e docs"
