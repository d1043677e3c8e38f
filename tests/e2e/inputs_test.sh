#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kazoemi-cli over corpora named without listing every file on the command line: --files-from
# (lines or NUL-separated, from a file or standard input) and --recursive over a folder tree with
# everything a real tree holds. Also names with control codes, which must not break a line.
# Usage: inputs_test.sh PATH-TO-kazoemi-cli
set -u
cli=$(realpath "$1")
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
export SOURCE_DATE_EPOCH=922957500

cd "$work"
# The "---" lines of a CP932 progress log, as UTF-8 paths, one per line.
runPaths() {  # log file
  iconv -f CP932 -t UTF-8 "$1" | sed -n 's/^---  [0-9]* \/ [0-9]* --- //p' | tr -d '\r'
}

# --- --files-from --------------------------------------------------------------------------------
mkdir files
printf 'one\n' >"files/a b.txt"
printf 'two\n' >files/plain.txt
printf '\x93\xfa\x96\x7b\n' >"files/日本.txt"
printf 'four\n' >"files/line
feed.txt"

# A list of lines gives the run the command line would give, byte for byte.
"$cli" --encoding sjis --log direct.log files/plain.txt "files/a b.txt" "files/日本.txt" >direct.txt
printf 'files/a b.txt\nfiles/日本.txt\n' >list.txt
"$cli" --encoding sjis --log listed.log --files-from list.txt files/plain.txt >listed.txt
check "--files-from: exit status" $?
cmp -s direct.txt listed.txt && cmp -s direct.log listed.log
check "--files-from lines: the run of the same paths, command line first" $?

# The same list from standard input, and NUL-separated, where a name may hold a line feed.
"$cli" --encoding sjis --log stdin.log --files-from - files/plain.txt <list.txt >stdin.txt
cmp -s direct.txt stdin.txt && cmp -s direct.log stdin.log
check "--files-from - reads standard input" $?
"$cli" --encoding sjis --log nul-direct.log "files/a b.txt" "files/line
feed.txt" >nul-direct.txt
printf 'files/a b.txt\0files/line\nfeed.txt\0' | "$cli" --encoding sjis --log nul.log --null --files-from - >nul.txt
check "--null: exit status" $?
cmp -s nul-direct.txt nul.txt && cmp -s nul-direct.log nul.log
check "--null list carries a name with a line feed" $?
check "--null: both files processed" $(grep -q '^処理ファイル数    ： 2$' <(iconv -f CP932 -t UTF-8 nul.txt | tr -d '\r'); echo $?)

# A line-feed name shows as "?" and leaves every line whole: one "---" line per file, and the
# report's file name line in one piece.
check "control codes in names: log lines" \
  $([ "$(runPaths nul.log)" = "$(printf 'files/a b.txt\nfiles/line?feed.txt')" ]; echo $?)
iconv -f CP932 -t UTF-8 nul.txt | tr -d '\r' | grep -q '^ファイル名  ： files/line?feed.txt$'
check "control codes in names: report line" $?
check "control codes in names: the report has its usual number of lines" \
  $([ "$(wc -l <nul.txt)" -eq $((4 + 2 * 40 + 10 + 34)) ]; echo $?)

# An empty list is a run over no file: the summary of zeros, and no file processed.
: >empty.list
"$cli" --files-from empty.list >empty.txt 2>/dev/null
check "empty list: exit status 1" $([ $? -eq 1 ]; echo $?)
grep -q '^入力ファイル数    ： 0$' empty.txt
check "empty list: no input file" $?

# A list that cannot be read is a usage error, named with the system's text; nothing is surveyed.
"$cli" --files-from missing.list files/plain.txt >out.txt 2>err.txt
check "missing list: exit status 2" $([ $? -eq 2 ]; echo $?)
check "missing list: one line naming the list" \
  $([ "$(wc -l <err.txt)" -eq 1 ] && grep -q 'missing.list: No such file or directory' err.txt; echo $?)
check "missing list: nothing on standard output" $([ ! -s out.txt ]; echo $?)
"$cli" --files-from files files/plain.txt >/dev/null 2>err.txt
check "a folder as the list: exit status 2" $([ $? -eq 2 ]; echo $?)
grep -q 'Is a directory' err.txt
check "a folder as the list: the system's text" $?
"$cli" --null files/plain.txt >/dev/null 2>&1
check "--null without --files-from: exit status 2" $([ $? -eq 2 ]; echo $?)

# --- --recursive ---------------------------------------------------------------------------------
# A tree: nested folders, an empty folder, links to a file, to a folder, to itself and to nowhere,
# a FIFO, and names whose order by bytes differs from the order of a walk folder by folder.
mkdir -p tree/a/y tree/empty/inner tree/c
for f in tree/b.txt tree/a/z.txt tree/a/y/x.txt tree/a-b.txt tree/a.txt tree/B.txt tree/c/日本.txt; do
  printf 'text of %s\n' "$f" >"$f"
done
ln -s a.txt tree/to-file.txt
ln -s .. tree/c/up
ln -s loop tree/loop
ln -s nowhere tree/dangling.txt
mkfifo tree/pipe

"$cli" -r --log tree.log tree >tree.txt 2>tree.err
check "--recursive: exit status 1, for the entries that cannot be read" $(( $? == 1 ? 0 : 1 ))
# find's order for the plain files, with the links to files and the links that lead nowhere at
# their places in byte order.
{ find tree -type f; printf '%s\n' tree/to-file.txt tree/loop tree/dangling.txt; } | LC_ALL=C sort >tree.expected
check "--recursive: every file once, in byte order of whole paths" \
  $(runPaths tree.log | cmp -s - tree.expected; echo $?)
check "--recursive: the link loop and the dangling link are open errors" \
  $([ "$(grep -c 'エラー  ==> ファイルのオープンエラーです' <(iconv -f CP932 -t UTF-8 tree.log))" -eq 2 ]; echo $?)
grep -q '^処理ファイル数    ： 8$' tree.txt && grep -q '^エラーファイル数  ： 2$' tree.txt
check "--recursive: eight files processed, two errors" $?
# Without --recursive a folder stays one file that cannot be opened.
"$cli" --log flat.log tree >/dev/null 2>&1
check "without --recursive: a folder is an open error" \
  $([ $? -eq 1 ] && [ "$(runPaths flat.log)" = tree ] && grep -q 'ファイルのオープンエラーです' <(iconv -f CP932 -t UTF-8 flat.log); echo $?)
# Folders from a list are expanded too, in the list's place.
printf 'files/plain.txt\ntree/a\n' | "$cli" -r --log listed-tree.log --files-from - >/dev/null
check "--recursive over --files-from" \
  $([ "$(runPaths listed-tree.log)" = "$(printf 'files/plain.txt\ntree/a/y/x.txt\ntree/a/z.txt')" ]; echo $?)

# Unreadable entries: a folder and a file nobody may read are each one open-error line, and the
# run goes on. Permission bits stop nothing for root, so as root the program runs as nobody.
mkdir -p locked/in locked/shut
printf 'ok\n' >locked/in/a.txt
printf 'secret\n' >locked/shut/s.txt
printf 'secret\n' >locked/in/unreadable.txt
printf 'ok\n' >locked/z.txt
chmod 0 locked/shut locked/in/unreadable.txt
mkdir logs
chmod 755 "$work"
chmod 777 logs
asUser=()
if [ "$(id -u)" -eq 0 ]; then
  asUser=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
"${asUser[@]}" "$cli" -r --log logs/locked.log locked >/dev/null 2>locked.err
status=$?
check "unreadable entries: exit status 1 (got $status)" $([ "$status" -eq 1 ]; echo $?)
iconv -f CP932 -t UTF-8 logs/locked.log | tr -d '\r' >locked.lines
cat >locked.expected <<'EOF'
---  1 / 4 --- locked/in/a.txt
・・・終了
---  2 / 4 --- locked/in/unreadable.txt
エラー  ==> ファイルのオープンエラーです
---  3 / 4 --- locked/shut
エラー  ==> ファイルのオープンエラーです
---  4 / 4 --- locked/z.txt
・・・終了
EOF
cmp -s locked.lines locked.expected
check "unreadable entries: each an open-error line, never a stop" $?

finish "e2e inputs"
