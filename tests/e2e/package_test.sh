#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages from debian/ (scripts/package.sh, without the test suite, which the
# build tree has run) and checks them as Debian and a user would meet them: lintian, the AppStream
# and desktop entries, the dependencies, the hardening of the programs, the files laid out, and the
# installed programs at work. The packages are unpacked into a scratch root (dpkg -x), so nothing
# on the machine changes. With KAZOEMI_PACKAGE_REBUILD=1 (test.sh) they are built a second time in
# another folder and must be the same bytes.
# Usage: package_test.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"

"$src/scripts/package.sh" "$work/pack" >"$work/package.log" 2>&1
check "scripts/package.sh builds the packages" $?
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb=$work/pack/kazoemi_${version}_$arch.deb
pydeb=$work/pack/python3-kazoemi_${version}_$arch.deb
[ -f "$deb" ] && [ -f "$pydeb" ] || { cat "$work/package.log"; finish "e2e package"; exit 1; }

# Debian's own checks: no error or warning of any package, the -dbgsym ones included, nor of the
# source package (debian/ itself).
lintian --display-level '>=pedantic' --color never "$work/pack/kazoemi_${version}_$arch.changes" \
  "$work/pack/kazoemi_$version.dsc" >"$work/lintian.txt" 2>/dev/null
check "lintian runs" $?
grep -E '^[EW]: ' "$work/lintian.txt"
check "lintian: no error and no warning" $(! grep -qE '^[EW]: ' "$work/lintian.txt"; echo $?)
sed -n 's/^[IPX]: /lintian note: /p' "$work/lintian.txt"

dpkg -x "$deb" "$work/root" && dpkg -x "$pydeb" "$work/root"
check "dpkg -x unpacks both" $?
r=$work/root/usr
appstreamcli validate --no-net --pedantic "$r"/share/metainfo/*.metainfo.xml >"$work/appstream.txt" 2>&1
check "appstreamcli validate: the metainfo is clean" $?
grep -q '<summary xml:lang="ja">' "$r"/share/metainfo/*.metainfo.xml && grep -q '<screenshot ' "$r"/share/metainfo/*.metainfo.xml
check "the metainfo has a Japanese summary and a screenshot" $?
desktop-file-validate "$r/share/applications/kazoemi.desktop"
check "desktop-file-validate: the desktop entry is clean" $?

# What they need: the libraries the programs link, what they load at run time (the window its
# platform plugin, both libarchive at the first archive), and the one Python the module is built
# for (from the version of the Python it is built with up to the next).
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libqt6charts6 libsqlite3-0 \
    qt6-qpa-plugins fonts-ipafont-gothic fonts-ipafont-mincho libarchive13; do
  check "kazoemi Depends names $needed" $(grep -q "$needed" <<<"$depends"; echo $?)
done
check "kazoemi does not need Python" $(! grep -q python3 <<<"$depends"; echo $?)
py=$(/usr/bin/python3 -c 'import sys; print("%d.%d %d.%d" % (sys.version_info[:2] + (sys.version_info[0], sys.version_info[1] + 1)))')
pydepends=$(dpkg-deb -f "$pydeb" Depends)
grep -qF "python3 (>= ${py% *}~)" <<<"$pydepends" && grep -qF "python3 (<< ${py#* })" <<<"$pydepends"
check "python3-kazoemi needs python3 ${py% *} exactly ($pydepends)" $?

# The layout.
files=(bin/kazoemi bin/kazoemi-cli share/man/man1/kazoemi-cli.1.gz share/man/man1/kazoemi.1.gz
  share/bash-completion/completions/kazoemi-cli share/zsh/vendor-completions/_kazoemi-cli
  share/applications/kazoemi.desktop
  share/doc/kazoemi/kazoemi.html share/doc/kazoemi/copyright share/doc/kazoemi/changelog.gz
  share/doc-base/kazoemi.kazoemi share/icons/hicolor/scalable/apps/kazoemi.svg
  share/icons/hicolor/48x48/apps/kazoemi.png share/icons/hicolor/256x256/apps/kazoemi.png
  share/doc/python3-kazoemi/copyright lib/python3/dist-packages/kazoemi/__init__.py
  lib/python3/dist-packages/kazoemi/dask.py)
for f in "${files[@]}"; do
  check "installs /usr/$f" $([ -f "$r/$f" ]; echo $?)
done
check "installs one metainfo file" $([ "$(ls "$r/share/metainfo" | wc -l)" = 1 ]; echo $?)
check "nothing installed outside /usr" $([ "$(ls "$work/root")" = usr ]; echo $?)
check "no byte code in the package (dh_python3 makes it on the machine)" \
  $([ -z "$(find "$work/root" -name '__pycache__' -o -name '*.pyc')" ]; echo $?)
check "the licence is the copyright file, not a second copy" $([ ! -e "$r/share/doc/kazoemi/LICENSE" ]; echo $?)
head -n 1 "$r/share/doc/kazoemi/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' &&
  grep -q '^License: Expat$' "$r/share/doc/kazoemi/copyright"
check "the copyright file is machine-readable and gives the MIT (Expat) licence" $?
check "the programs are executable" $([ -x "$r/bin/kazoemi-cli" ] && [ -x "$r/bin/kazoemi" ]; echo $?)
check "every library of the window is found" $(! ldd "$r/bin/kazoemi" | grep -q 'not found'; echo $?)
desktop=$r/share/applications/kazoemi.desktop
grep -q '^Exec=kazoemi %F$' "$desktop" && grep -q '^Icon=kazoemi$' "$desktop" && grep -q '^Keywords=' "$desktop"
check "the desktop file starts the program with our icon and has keywords" $?
check "the icons are what they say" \
  $(file "$r/share/icons/hicolor/48x48/apps/kazoemi.png" | grep -q 'PNG image data, 48 x 48' \
    && file "$r/share/icons/hicolor/256x256/apps/kazoemi.png" | grep -q 'PNG image data, 256 x 256'; echo $?)

# Hardened as dpkg-buildflags asks: position-independent, relocations bound at start and made
# read-only, and the fortified string and memory functions.
module=$(ls "$r"/lib/python3/dist-packages/kazoemi/_kazoemi.*.so)
for elf in "$r/bin/kazoemi" "$r/bin/kazoemi-cli" "$module"; do
  name=${elf#"$r/"}
  readelf -d "$elf" | grep -q 'FLAGS.*BIND_NOW' && readelf -lW "$elf" | grep -q GNU_RELRO
  check "$name: full RELRO (BIND_NOW)" $?
  check "$name: FORTIFY_SOURCE (__*_chk)" $(objdump -T "$elf" | grep -q '__[a-z]*_chk'; echo $?)
done
for elf in "$r/bin/kazoemi" "$r/bin/kazoemi-cli"; do
  check "${elf#"$r/"}: PIE" $(readelf -h "$elf" | grep -q 'DYN (Position-Independent Executable'; echo $?)
done

# The installed programs at work.
cd "$src"
SOURCE_DATE_EPOCH=922957500 "$r/bin/kazoemi-cli" --encoding sjis samples/broken.txt samples/chapter1.txt samples/morning.txt >"$work/report.txt"
check "installed kazoemi-cli: exit status" $?
cmp -s "$work/report.txt" tests/e2e/expected/samples-report.txt
check "installed kazoemi-cli: the samples report matches tests/e2e/expected/samples-report.txt" $?
"$r/bin/kazoemi-cli" --version >"$work/version.txt"
[ "$(head -n 1 "$work/version.txt")" = "kazoemi-cli $version" ] && grep -q 'License MIT' "$work/version.txt"
check "installed kazoemi-cli: --version is the package's and names the licence" $?
# Its messages from the catalogue the package installs (share/locale beside bin/).
LC_ALL=C.UTF-8 LANGUAGE=ja "$r/bin/kazoemi-cli" --null samples/morning.txt 2>"$work/ja.err"
grep -q '^kazoemi-cli: --null: --files-from と一緒に指定してください' "$work/ja.err"
check "installed kazoemi-cli: Japanese messages from share/locale/ja/LC_MESSAGES/kazoemi.mo" $?
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$r/bin/kazoemi" --version | head -n 1 | grep -qx "kazoemi $version"
check "installed kazoemi: --version without a display" $?
LANG=C.UTF-8 MANWIDTH=80 man -l "$r/share/man/man1/kazoemi-cli.1.gz" 2>&1 | grep -q -- '--files-from LIST'
check "installed man page reads" $?

# The module imports from where Debian's python3 looks. What python3 byte-compiles there is what
# the package's prerm removes (py3clean), so removal and purge leave the folder as unpacked.
dist=$r/lib/python3/dist-packages
(cd "$dist" && find . | sort) >"$work/unpacked.txt"
env -u PYTHONDONTWRITEBYTECODE -u PYTHONPYCACHEPREFIX PYTHONPATH="$dist" /usr/bin/python3 -c '
import sys, kazoemi, kazoemi.dask
assert kazoemi.__file__.startswith(sys.argv[1]), kazoemi.__file__
assert kazoemi.__license__ == "MIT"
print(kazoemi.survey([sys.argv[2]]).stats()["tokens"])' "$r" "$src/samples/morning.txt" >"$work/python.txt"
check "installed Python module imports and surveys" $([ -s "$work/python.txt" ]; echo $?)
check "python3 byte-compiled the module" $([ -d "$dist/kazoemi/__pycache__" ]; echo $?)
dpkg-deb -I "$pydeb" postinst | grep -q '^	py3compile -p python3-kazoemi' &&
  dpkg-deb -I "$pydeb" prerm | grep -q '^	py3clean -p python3-kazoemi'
check "python3-kazoemi compiles on install and cleans on removal (dh_python3)" $?
py3clean "$dist/kazoemi"
check "py3clean leaves the module as unpacked" $(cmp -s "$work/unpacked.txt" <(cd "$dist" && find . | sort); echo $?)

if [ "${KAZOEMI_PACKAGE_REBUILD:-0}" = 1 ]; then
  "$src/scripts/package.sh" "$work/again" >"$work/again.log" 2>&1
  check "the second build" $?
  for f in "$work"/pack/*.deb; do
    cmp -s "$f" "$work/again/${f##*/}"
    same=$?
    check "reproducible: ${f##*/} is the same bytes when built again elsewhere" $same
    if [ $same -ne 0 ] && command -v diffoscope >/dev/null; then
      diffoscope --text - "$f" "$work/again/${f##*/}" | head -n 60
    fi
  done
fi

finish "e2e package"
