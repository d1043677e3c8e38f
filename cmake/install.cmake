# SPDX-License-Identifier: MIT
# Installing kazoemi where a Debian user expects a program's parts, and packing that as a .deb.
#
#   bin/kazoemi, bin/kazoemi-cli
#   share/applications/kazoemi.desktop
#   share/metainfo/ID.metainfo.xml                  the software centre's entry (AppStream)
#   share/icons/hicolor/{scalable,48x48,256x256}/apps/kazoemi.{svg,png}
#   share/doc/kazoemi/kazoemi.html                 the help page the window opens
#   share/doc/kazoemi/LICENSE                      (a Debian package has debian/copyright instead)
#   share/man/man1/kazoemi.1.gz, kazoemi-cli.1.gz
#   share/bash-completion/completions/kazoemi-cli
#   share/zsh/vendor-completions/_kazoemi-cli
#   share/locale/LANG/LC_MESSAGES/kazoemi.mo       kazoemi-cli's messages (po/CMakeLists.txt)
#   lib/python3/dist-packages/kazoemi/             the Python module, for Debian's python3
#
# An installed window keeps its settings in ~/.config/kazoemi/ and its log in
# ~/.local/state/kazoemi/ (src/gui/apppaths.h). scripts/package.sh builds the .deb from debian/.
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
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${KAZOEMI_DIST_DIR}/kazoemi-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kazoemi-cli)
# Where Debian's zsh looks for the completions that packages bring.
install(FILES ${KAZOEMI_DIST_DIR}/_kazoemi-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

if(KAZOEMI_BUILD_GUI)
  install(TARGETS kazoemi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/src/gui/kazoemi.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${KAZOEMI_DIST_DIR}/kazoemi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The software centre's entry. Its id is reverse-DNS as AppStream wants; the project page holds
  # the screenshots it names.
  set(KAZOEMI_HOMEPAGE "https://kazoemi.example.org/" CACHE STRING "The project page (ends in /)")
  set(KAZOEMI_APPSTREAM_ID "org.example.kazoemi" CACHE STRING "The AppStream component id")
  set(metainfo ${KAZOEMI_DIST_BUILD_DIR}/${KAZOEMI_APPSTREAM_ID}.metainfo.xml)
  configure_file(${KAZOEMI_DIST_DIR}/kazoemi.metainfo.xml.in ${metainfo} @ONLY)
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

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
          FILES_MATCHING PATTERN "*.py" PATTERN "*.pyi" PATTERN "py.typed")
endif()

add_custom_target(kazoemi_dist ALL DEPENDS ${KAZOEMI_DIST_FILES})
