#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kazoemi --help and --version where no display can be opened (a terminal over ssh, a package
# build): answered and exit 0 without Qt. Usage: window_options_test.sh KAZOEMI VERSION
set -u
gui=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XAUTHORITY)

# option | what the first line says | a line further down
while IFS='|' read -r option first later; do
  first=${first//@VERSION@/$version}
  "${nodisplay[@]}" "$gui" $option >"$work/out" 2>"$work/err"
  check "kazoemi $option without a display: exit 0" $?
  check "kazoemi $option: '$first' first" $([ "$(head -n 1 "$work/out")" = "$first" ]; echo $?)
  check "kazoemi $option: '$later'" $(grep -qF -- "$later" "$work/out"; echo $?)
  check "kazoemi $option: nothing on stderr" $([ ! -s "$work/err" ]; echo $?)
done <<'CASES'
--version|kazoemi @VERSION@|License MIT
--help|Usage: kazoemi [OPTION]... [FILE]...|--version
-h|Usage: kazoemi [OPTION]... [FILE]...|XDG_CONFIG_HOME
a.txt --version|kazoemi @VERSION@|Copyright (C) 2027 The kazoemi developers
CASES

# After "--" they are file names: the window is asked for, which needs the display it lacks.
# Qt aborts there; no core file is left, nor the shell's note of the abort.
( ulimit -c 0; "${nodisplay[@]}" "$gui" -- --help >"$work/out" 2>/dev/null ) 2>/dev/null
check "kazoemi -- --help is a file, not the help" $(! grep -q Usage "$work/out"; echo $?)

finish "e2e window options"
