#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on a virtual X display of its own (Xvfb) managed by a real window manager
# (openbox), so that window frames, their placement and their titles are those of a desktop.
#   under_openbox.sh COMMAND [ARGS...]
# Exits 77 (a skipped test) with a message when Xvfb or openbox is missing or cannot start.
set -u
for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/deps.sh installs it)" >&2
    exit 77
  fi
done

scratch="$(mktemp -d)"
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor it is given.
# KAZOEMI_XVFB_SCREEN: the screen's size and depth (1280x1024x24 unless told).
Xvfb -displayfd 3 -screen 0 "${KAZOEMI_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
  echo "SKIP: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 77
fi
export DISPLAY=":$(head -n1 "$scratch/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# Under AddressSanitizer: the xcb plugin's keymap loader (libxkbcommon-x11) copies names out of an
# X reply with strndup and a length, from text that has no terminating NUL. That is a bounded,
# legal copy, but strict string checks measure the source up to a NUL and report a read past the
# reply. Later flags win, so only that check is turned off, for this display's programs only.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

# openbox with its default configuration; the test itself waits until it manages the screen.
HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
wm_pid=$!

"$@"
status=$?
if [ "$status" -ne 0 ] && [ -s "$scratch/openbox.log" ]; then
  echo "--- openbox said:" >&2
  cat "$scratch/openbox.log" >&2
fi
exit "$status"
