#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, through apt, whatever kazoemi needs to build, test and run that is not there yet.
# Idempotent: when everything is installed it prints nothing and changes nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  nlohmann-json3-dev  # the JSON export
  kanjidic  # the EDRDG's KANJIDIC: the 区分 and 新聞順位 columns of a kanji
  qt6-base-dev libgl-dev
  qt6-translations-l10n  # Qt's own dialogs and buttons in Japanese
  qt6-charts-dev libqt6opengl6-dev  # the chart window (Qt Charts' CMake package needs Qt's OpenGL one)
  qt6-svg-dev  # QSvgGenerator: a chart saved as SVG
  clang
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation
  xvfb xauth
  openbox libxcb1-dev  # a real window manager for the window-placement test, and its X queries
  time  # /usr/bin/time: peak memory of kazoemi-cli in the bad-input test
  librsvg2-bin  # rsvg-convert: the PNG icons, drawn from dist/kazoemi.svg at build time
  dpkg-dev file  # dpkg-buildpackage, dpkg-shlibdeps; file checks what the package installs
  debhelper dh-python fakeroot  # the .deb is built from debian/ by dh (scripts/package.sh)
  lintian  # checks the built .deb against Debian's policy (the package test)
  appstream  # appstreamcli validate: the metainfo file in dist/
  desktop-file-utils  # desktop-file-validate: the .desktop file
  diffoscope-minimal  # shows what differs when two builds of one commit are not the same bytes
  groff-base  # checks the man pages in the tests
  zsh  # checks the zsh completion in the tests
  gettext  # msgfmt: kazoemi-cli's message catalogues; xgettext, msgmerge, msgcmp: their upkeep and check
  libsqlite3-dev  # saved surveys
  libarchive-dev  # ZIP and tar files, and compressed ones, as inputs
  zip unzip xz-utils  # the archive tests make and list their archives as users' tools do
  nettle-dev pkgconf  # SHA-256 of a saved survey's content (nettle, found through pkg-config)
  libunistring-dev  # the check's suggestions: NFKC normalisation (GNU libunistring)
  libxml2-dev  # --text html and aozora: the text of HTML pages, through libxml2's HTML parser
  pybind11-dev python3-dev  # the Python module, built against Debian's /usr/bin/python3
  python3-numpy python3-pandas python3-distributed python3-pytest  # its tables, its Dask runs, its tests
  python3-setuptools python3-venv  # pip install . from the source tree, and its test
  python3-matplotlib  # Survey.plot
  mypy  # checks the type hints and stubs of the Python module in its tests
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
updated=0

# Installs those of the named packages that are missing.
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  if [ "$updated" -eq 0 ]; then
    "${sudo[@]}" apt-get update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

install_missing "${packages[@]}"

# The sanitizer and libFuzzer runtimes must be those of the clang that is installed, whichever
# release of Debian brought it.
clang_major=$(clang -dumpversion | cut -d. -f1)
install_missing "libclang-rt-${clang_major}-dev"
