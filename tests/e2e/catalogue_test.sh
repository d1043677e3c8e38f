#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every message marked in the sources is in po/ja.po and translated there (none missing, none
# fuzzy), and the catalogue compiles with its formats checked against the messages'.
# Usage: catalogue_test.sh SOURCE-DIR XGETTEXT-OPTION... -- SOURCE...
set -u
src=$1
shift
options=()
while [ "$1" != "--" ]; do
  options+=("$1")
  shift
done
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
cd "$src"

xgettext "${options[@]}" -o "$work/kazoemi.pot" "$@"
check "xgettext reads the sources" $?
for po in po/*.po; do
  msgcmp "$po" "$work/kazoemi.pot" 2>"$work/msgcmp.err"
  status=$?
  [ $status = 0 ] || cat "$work/msgcmp.err"
  check "$po: every message of the sources is there and translated" $status
  msgfmt --check --statistics -o /dev/null "$po" 2>"$work/msgfmt.err"
  status=$?
  [ $status = 0 ] || cat "$work/msgfmt.err"
  check "$po: compiles, its formats matching the messages'" $status
  ! grep -q 'untranslated\|fuzzy' "$work/msgfmt.err"
  check "$po: nothing fuzzy or untranslated ($(cat "$work/msgfmt.err"))" $?
done

finish "catalogue"
