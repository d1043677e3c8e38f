#!/usr/bin/env bash
# Packs the build as a .deb and checks it as a user would meet it: its dependencies, the files it
# lays out, and the installed kazoemi-cli surveying the samples. The package is unpacked into a
# scratch root (dpkg -x), so nothing on the machine changes, and removed with it at the end.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR WITH_WINDOW(0|1)
set -u
build=$1
src=$2
window=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
export SOURCE_DATE_EPOCH=922957500

cpack --config "$build/CPackConfig.cmake" -B "$work/pack" >"$work/cpack.log" 2>&1
check "cpack makes the .deb" $?
deb=$(ls "$work"/pack/kazoemi_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; finish "e2e package"; exit 1; }

# What it needs: the libraries the programs link, and what the window loads at run time.
depends=$(dpkg-deb -f "$deb" Depends)
check "Depends names libc6 and libstdc++6 ($depends)" \
  $(grep -q 'libc6' <<<"$depends" && grep -q 'libstdc++6' <<<"$depends"; echo $?)
if [ "$window" = 1 ]; then
  for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-ipafont-gothic fonts-ipafont-mincho; do
    check "Depends names $needed" $(grep -q "$needed" <<<"$depends"; echo $?)
  done
fi
check "Package and Version" \
  $([ "$(dpkg-deb -f "$deb" Package)" = kazoemi ] && [ -n "$(dpkg-deb -f "$deb" Version)" ]; echo $?)

# The layout.
dpkg -x "$deb" "$work/root"
check "dpkg -x unpacks it" $?
r=$work/root/usr
files=(bin/kazoemi-cli share/man/man1/kazoemi-cli.1.gz share/bash-completion/completions/kazoemi-cli
  share/zsh/vendor-completions/_kazoemi-cli)
if [ "$window" = 1 ]; then
  files+=(bin/kazoemi share/applications/kazoemi.desktop share/doc/kazoemi/kazoemi.html
    share/man/man1/kazoemi.1.gz share/icons/hicolor/scalable/apps/kazoemi.svg
    share/icons/hicolor/48x48/apps/kazoemi.png share/icons/hicolor/256x256/apps/kazoemi.png)
fi
for f in "${files[@]}"; do
  check "installs /usr/$f" $([ -f "$r/$f" ]; echo $?)
done
check "nothing installed outside /usr" $([ "$(ls "$work/root")" = usr ]; echo $?)
check "the programs are executable" $([ -x "$r/bin/kazoemi-cli" ] && { [ "$window" = 0 ] || [ -x "$r/bin/kazoemi" ]; }; echo $?)
if [ "$window" = 1 ]; then
  check "every library of the window is found" $(! ldd "$r/bin/kazoemi" | grep -q 'not found'; echo $?)
  grep -q '^Exec=kazoemi %F$' "$r/share/applications/kazoemi.desktop" && grep -q '^Icon=kazoemi$' "$r/share/applications/kazoemi.desktop"
  check "the desktop file starts the program with our icon" $?
  check "the icons are what they say" \
    $(file "$r/share/icons/hicolor/48x48/apps/kazoemi.png" | grep -q 'PNG image data, 48 x 48' \
      && file "$r/share/icons/hicolor/256x256/apps/kazoemi.png" | grep -q 'PNG image data, 256 x 256'; echo $?)
fi

# The installed program at work.
cd "$src"
"$r/bin/kazoemi-cli" --encoding sjis samples/broken.txt samples/chapter1.txt samples/morning.txt >"$work/report.txt"
check "installed kazoemi-cli: exit status" $?
cmp -s "$work/report.txt" tests/e2e/expected/samples-report.txt
check "installed kazoemi-cli: the samples report matches tests/e2e/expected/samples-report.txt" $?
"$r/bin/kazoemi-cli" --version | grep -q "^kazoemi-cli $(dpkg-deb -f "$deb" Version)$"
check "installed kazoemi-cli: --version is the package's" $?
LANG=C.UTF-8 MANWIDTH=80 man -l "$r/share/man/man1/kazoemi-cli.1.gz" 2>&1 | grep -q -- '--files-from LIST'
check "installed man page reads" $?

# The Python module, when the build has it, imports from where Debian's python3 looks.
if [ -d "$build/python/kazoemi" ]; then
  PYTHONPATH="$r/lib/python3/dist-packages" /usr/bin/python3 -c '
import sys, kazoemi
assert kazoemi.__file__.startswith(sys.argv[1]), kazoemi.__file__
print(kazoemi.survey([sys.argv[2]]).stats()["tokens"])' "$r" "$src/samples/morning.txt" >"$work/python.txt"
  check "installed Python module imports and surveys" $([ -s "$work/python.txt" ]; echo $?)
  check "Depends names python3" $(dpkg-deb -f "$deb" Depends | grep -q 'python3 (>= 3.11)'; echo $?)
fi

rm -rf "$work/root"
check "removed" $([ ! -e "$work/root" ]; echo $?)
finish "e2e package"
