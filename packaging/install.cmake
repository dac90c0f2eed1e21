# Install layout: programs in bin/, shipped read-only data in share/tiaoqiong/, and what a
# desktop needs to offer the program (menu entry, icon, AppStream data, manual pages).
# Also the Debian package (cpack -G DEB in the build folder).
set(TQ_PACKAGE_MAINTAINER "Tiaoqiong developers <tiaoqiong@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(TQ_LINUX ${CMAKE_CURRENT_LIST_DIR}/linux)
set(TQ_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tiaoqiong)

foreach(program tiaoqiong tiaoqiong-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/kjz.dat ${CMAKE_SOURCE_DIR}/data/set.dat
              ${CMAKE_SOURCE_DIR}/data/xs.dat ${CMAKE_SOURCE_DIR}/data/xzcn.dat
              ${CMAKE_SOURCE_DIR}/data/zx.dat ${CMAKE_SOURCE_DIR}/data/e.jpg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tiaoqiong)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help DESTINATION ${CMAKE_INSTALL_DATADIR}/tiaoqiong)

# The release's date in AppStream is the version itself when that is a date (YYYY.MM.DD).
if(PROJECT_VERSION MATCHES "^([0-9][0-9][0-9][0-9])\\.([0-9][0-9])\\.([0-9][0-9])$"
   AND CMAKE_MATCH_1 GREATER 1999)
  set(TQ_RELEASE_DATE ${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3})
else()
  string(TIMESTAMP TQ_RELEASE_DATE "%Y-%m-%d" UTC)
endif()
configure_file(${TQ_LINUX}/tiaoqiong.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/tiaoqiong.metainfo.xml @ONLY)
configure_file(${TQ_LINUX}/tiaoqiong.1.in ${CMAKE_BINARY_DIR}/packaging/tiaoqiong.1 @ONLY)

if(TARGET tiaoqiong)
  install(FILES ${TQ_LINUX}/tiaoqiong.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/tiaoqiong.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${TQ_LINUX}/icons/tiaoqiong.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${TQ_LINUX}/icons/tiaoqiong-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tiaoqiong.png)
  endforeach()
endif()

# Manual pages, compressed as Debian wants them. The command-line program's page is made
# from its own --help by help2man, so it never drifts from the program.
set(TQ_MAN_DIR ${CMAKE_BINARY_DIR}/man)
find_program(TQ_GZIP gzip)
find_program(TQ_HELP2MAN help2man)
set(TQ_MAN_PAGES)
if(TQ_GZIP AND TARGET tiaoqiong)
  add_custom_command(OUTPUT ${TQ_MAN_DIR}/tiaoqiong.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TQ_MAN_DIR}
    COMMAND ${TQ_GZIP} -9n -c ${CMAKE_BINARY_DIR}/packaging/tiaoqiong.1 > ${TQ_MAN_DIR}/tiaoqiong.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/tiaoqiong.1 VERBATIM)
  list(APPEND TQ_MAN_PAGES ${TQ_MAN_DIR}/tiaoqiong.1.gz)
endif()
if(TQ_GZIP AND TQ_HELP2MAN AND TARGET tiaoqiong-cli AND NOT CMAKE_CROSSCOMPILING)
  add_custom_command(OUTPUT ${TQ_MAN_DIR}/tiaoqiong-cli.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TQ_MAN_DIR}
    COMMAND ${TQ_HELP2MAN} --no-info --section=1 "--source=tiaoqiong ${PROJECT_VERSION}"
            "--name=passes and transits of the Chinese space station, for scripts"
            --output=${TQ_MAN_DIR}/tiaoqiong-cli.1 $<TARGET_FILE:tiaoqiong-cli>
    COMMAND ${TQ_GZIP} -9nf ${TQ_MAN_DIR}/tiaoqiong-cli.1
    DEPENDS tiaoqiong-cli VERBATIM)
  list(APPEND TQ_MAN_PAGES ${TQ_MAN_DIR}/tiaoqiong-cli.1.gz)
endif()
if(TQ_MAN_PAGES)
  add_custom_target(man_pages ALL DEPENDS ${TQ_MAN_PAGES})
  install(FILES ${TQ_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Debian's documentation files: copyright, a compressed changelog (changelog.gz, as the
# package is native), the data credits.
string(TIMESTAMP TQ_BUILD_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${TQ_LINUX}/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
if(TQ_GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
    COMMAND ${TQ_GZIP} -9n -c ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
            > ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${TQ_DOC_DIR}
          RENAME changelog.gz)
endif()
install(FILES ${TQ_LINUX}/copyright ${CMAKE_SOURCE_DIR}/data/CREDITS.md DESTINATION ${TQ_DOC_DIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tiaoqiong)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TQ_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "passes and Sun and Moon transits of the Chinese space station")
set(CPACK_PACKAGE_DESCRIPTION
    "Tiaoqiong (眺穹) predicts the Chinese space station as seen from one
observation site: its visible passes over the next ten days, and its
transits across the Sun and the Moon timed to a hundredth of a second,
with the ground line from which a transit is central. It draws a live
world map and sky chart and saves forecast pictures. The window is in
Chinese; tiaoqiong-cli gives the same lists to scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Chinese texts for the standard dialogs and buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
