# Installing kazoemi where a Debian user expects a program's parts, and packing that as a .deb.
#
#   bin/kazoemi, bin/kazoemi-cli
#   share/applications/kazoemi.desktop
#   share/icons/hicolor/{scalable,48x48,256x256}/apps/kazoemi.{svg,png}
#   share/doc/kazoemi/kazoemi.html                 the help page the window opens
#   share/man/man1/kazoemi.1.gz, kazoemi-cli.1.gz
#   share/bash-completion/completions/kazoemi-cli
#   share/zsh/vendor-completions/_kazoemi-cli
#   lib/python3/dist-packages/kazoemi/             the Python module, for Debian's python3
#
# An installed program's folder cannot be written, so the window keeps its settings and log in
# ~/.config/kazoemi/. scripts/package.sh builds the .deb.
include(GNUInstallDirs)

set(KAZOEMI_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
set(KAZOEMI_DIST_BUILD_DIR ${PROJECT_BINARY_DIR}/dist)
set(KAZOEMI_DIST_FILES)

# Man pages: the version filled in, then compressed as Debian ships them (-n: no name or time
# stamp inside, so the same source gives the same bytes).
set(KAZOEMI_MAN_PAGES kazoemi-cli)
if(KAZOEMI_BUILD_GUI)
  list(APPEND KAZOEMI_MAN_PAGES kazoemi)
endif()
foreach(page IN LISTS KAZOEMI_MAN_PAGES)
  configure_file(${KAZOEMI_DIST_DIR}/${page}.1.in ${KAZOEMI_DIST_BUILD_DIR}/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${KAZOEMI_DIST_BUILD_DIR}/${page}.1.gz
    COMMAND gzip -9nf -k ${page}.1
    DEPENDS ${KAZOEMI_DIST_BUILD_DIR}/${page}.1
    WORKING_DIRECTORY ${KAZOEMI_DIST_BUILD_DIR}
    VERBATIM)
  list(APPEND KAZOEMI_DIST_FILES ${KAZOEMI_DIST_BUILD_DIR}/${page}.1.gz)
  install(FILES ${KAZOEMI_DIST_BUILD_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(TARGETS kazoemi-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KAZOEMI_DIST_DIR}/kazoemi-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kazoemi-cli)
# Where Debian's zsh looks for the completions that packages bring.
install(FILES ${KAZOEMI_DIST_DIR}/_kazoemi-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

if(KAZOEMI_BUILD_GUI)
  install(TARGETS kazoemi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/src/gui/kazoemi.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${KAZOEMI_DIST_DIR}/kazoemi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The icon is drawn once, as SVG; the bitmaps that menus and docks without SVG support use are
  # rendered from it at build time.
  find_program(KAZOEMI_RSVG_CONVERT rsvg-convert REQUIRED)
  install(FILES ${KAZOEMI_DIST_DIR}/kazoemi.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 48 256)
    set(png ${KAZOEMI_DIST_BUILD_DIR}/icons/${size}x${size}/kazoemi.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KAZOEMI_DIST_BUILD_DIR}/icons/${size}x${size}
      COMMAND ${KAZOEMI_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${KAZOEMI_DIST_DIR}/kazoemi.svg
      DEPENDS ${KAZOEMI_DIST_DIR}/kazoemi.svg
      VERBATIM)
    list(APPEND KAZOEMI_DIST_FILES ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

if(KAZOEMI_BUILD_PYTHON)
  # Where Debian's python3 finds the packages of Debian packages.
  install(TARGETS kazoemi_python LIBRARY DESTINATION lib/python3/dist-packages/kazoemi)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/kazoemi/ DESTINATION lib/python3/dist-packages/kazoemi
          FILES_MATCHING PATTERN "*.py")
endif()

add_custom_target(kazoemi_dist ALL DEPENDS ${KAZOEMI_DIST_FILES})

# --- The .deb ------------------------------------------------------------------------------------
set(KAZOEMI_PACKAGE_MAINTAINER "kazoemi developers <kazoemi@localhost>"
    CACHE STRING "Maintainer field of the .deb")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kazoemi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KAZOEMI_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "survey which characters Shift-JIS Japanese text files use")
# The long description; CPack puts the summary above it and indents it as a control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kazoemi (かぞえみ) counts how often each character is used in a set of Japanese
text files in Shift-JIS (CP932). It writes a report per file and for all files
by category (kana, level-1 and level-2 kanji, symbols, invalid bytes...), lists
every broken double-byte sequence with its line number, and builds a ranked,
filtered table of the characters used, which can be searched and exported.

The package holds the Qt window (kazoemi), the command-line program
(kazoemi-cli), which streams its report and takes folder trees and lists of
paths of any length, and a Python module (import kazoemi) that gives the
tables as pandas DataFrames and surveys large corpora on a Dask cluster.
Surveys can be saved (SQLite), reopened and merged.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link (Qt 6, libstdc++...) come from dpkg-shlibdeps. What they load
# at run time is named here: Qt's platform plugins (without them the window cannot open), and the
# fonts the window's Windows font names are mapped to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(KAZOEMI_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-liberation")
  # Qt's own dialogs in Japanese; KANJIDIC for the kanji-list columns.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, kanjidic")
endif()
if(KAZOEMI_BUILD_PYTHON)
  # The module is built for Debian's python3 of this release; its tables need pandas, its
  # cluster runs Dask.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, python3 (>= 3.11)")
  string(REGEX REPLACE "^, " "" CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}, python3-pandas")
  string(REGEX REPLACE "^, " "" CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-distributed")
endif()
include(CPack)
