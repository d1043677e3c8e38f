#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One file larger than the size from which a file is counted in parts (16 MiB): kazoemi-cli with
# --jobs 2 gives the report and the progress log of --jobs 1 byte for byte, in each input
# encoding, alone and among other files (counted in parts so far only among other files, where the
# read-ahead sets the jobs; alone once the run passes its jobs to its own scanner). The files are made here from the samples, a little over
# that size, in a folder under WORK-DIR (the build folder), and removed afterwards.
# Usage: split_test.sh PATH-TO-kazoemi-cli SOURCE-DIR WORK-DIR
set -u
cli=$1
src=$2
work=$(mktemp -d "$3/split-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
export SOURCE_DATE_EPOCH=922957500

# Doubles the file until it has at least 17 MiB.
grow() {  # path
  while [ "$(stat -c %s "$1")" -lt $((17 << 20)) ]; do
    cat "$1" "$1" >"$1.next" && mv "$1.next" "$1"
  done
}

# Shift_JIS: the samples, with broken sequences, a lead byte before a line feed, kana with marks
# and CR LF line ends, so that parts start after every kind of line end.
{
  cat "$src/samples/broken.txt" "$src/samples/chapter1.txt" "$src/samples/morning.txt"
  printf 'ab\x81\ncd\r\n\xb6\xde\xca\xdf\n\xb6\n\xde\x88\x9f\n\n'
} >"$work/sjis.txt"
grow "$work/sjis.txt"

# The same text in other encodings, with sequences each of them breaks.
text=$(cat "$src/samples/chapter1.txt" "$src/samples/morning.txt" | iconv -f CP932 -t UTF-8)
{ printf '%s\n' "$text"; printf 'x\xe3\x81\ny\xff\n\xef\xbd\xb6\xef\xbe\x9e\n'; } >"$work/utf8.txt"
{ printf '%s\n' "$text" | iconv -f UTF-8 -t EUC-JP; printf 'x\xa4\ny\x8e\n\x8e\xb6\x8e\xde\n'; } >"$work/eucjp.txt"
{ printf '\xff\xfe'; printf '%s\n' "$text" | iconv -f UTF-8 -t UTF-16LE; printf '\x00\xd8\x0a\x00'; } >"$work/utf16le.txt"
# ISO-2022-JP with a mode that runs on across line feeds: JIS X 0208 from one line into the next,
# kana shifted out over a line end.
{ printf '%s\n' "$text" | iconv -f UTF-8 -t ISO-2022-JP; printf '\x1b$B\x24\x22\n\x24\x22\x1b(B\n\x0e\x36\x5e\n\x31\x0f\n'; } \
  >"$work/iso2022jp.txt"
for f in utf8 eucjp utf16le iso2022jp; do
  grow "$work/$f.txt"
done
printf 'small\n' >"$work/small.txt"

while read -r file encoding; do
  for files in "$file" "small.txt $file small.txt"; do
    for jobs in 1 2; do
      (cd "$work" && "$cli" --jobs "$jobs" --input-encoding "$encoding" --log "log$jobs.txt" $files >"report$jobs.txt")
      check "$encoding, $files, --jobs $jobs: exit status" $?
    done
    cmp -s "$work/report1.txt" "$work/report2.txt"
    check "$encoding, $files: --jobs 2 report is that of --jobs 1" $?
    cmp -s "$work/log1.txt" "$work/log2.txt"
    check "$encoding, $files: --jobs 2 progress log is that of --jobs 1" $?
  done
done <<'LIST'
sjis.txt sjis
sjis.txt auto
utf8.txt utf-8
utf8.txt auto
utf8.txt sjis
eucjp.txt euc-jp
eucjp.txt auto
utf16le.txt auto
iso2022jp.txt iso-2022-jp
iso2022jp.txt auto
LIST

finish e2e_split
