# Installing qmtedit and qmt as a desktop program, and the Debian package.
#
#   cmake --install build/default --prefix ~/.local     (or /usr/local, /usr)
#   cpack --config build/default/CPackConfig.cmake       (qmtedit_VERSION_ARCH.deb)
#
# bin/qmtedit, bin/qmt; share/applications/qmtedit.desktop and the MIME type
# of project files (share/mime/packages/qmtedit.xml); the AppStream metainfo
# (share/metainfo/org.example.qmtedit.metainfo.xml); the icon in
# share/icons/hicolor at 32x32 and 128x128, made from the program's own icon;
# man pages qmtedit.1 and qmt.1; the bash completion of qmt
# (share/bash-completion/completions/qmt); the README, the sample project,
# the licence (copyright) and changelog.gz under share/doc/qmtedit.

include(GNUInstallDirs)

install(TARGETS qmtedit qmt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- Icons: the 32x32 XPM as PNG, and enlarged 4 times pixel for pixel, by
# ImageMagick from the PATH (IM 7's magick or IM 6's convert); without it
# the icons are left out.
find_program(QMT_CONVERT NAMES magick convert NO_CMAKE_SYSTEM_PATH DOC "ImageMagick, for the icons")
set(qmt_icons)
if(QMT_CONVERT)
  set(qmt_icon_source ${PROJECT_SOURCE_DIR}/src/app/mainicon.xpm)
  set(qmt_icon_dir ${PROJECT_BINARY_DIR}/share/icons/hicolor)
  foreach(size 32 128)
    set(png ${qmt_icon_dir}/${size}x${size}/apps/qmtedit.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${qmt_icon_dir}/${size}x${size}/apps
      COMMAND ${QMT_CONVERT} ${qmt_icon_source} -filter point -resize ${size}x${size} -strip PNG32:${png}
      DEPENDS ${qmt_icon_source}
      COMMENT "Icon ${size}x${size}"
      VERBATIM)
    list(APPEND qmt_icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "ImageMagick (magick or convert) not found on the PATH: the icons are not made or installed")
endif()

# --- Man pages, compressed as Debian has them. Their sources carry the
# version in the .TH line, so that `man -l docs/man/qmt.1` reads as it is;
# it must be the project's, or the configuration stops here.
set(qmt_man_pages)
foreach(page qmtedit.1 qmt.1)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  file(STRINGS ${source} qmt_th REGEX "^\\.TH " LIMIT_COUNT 1)
  if(NOT qmt_th MATCHES "^\\.TH [A-Z]+ 1 \"[^\"]*\" \"qmtedit ([^\"]*)\"")
    message(FATAL_ERROR "docs/man/${page}: no line .TH NAME 1 \"\" \"qmtedit VERSION\" at its top")
  elseif(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "docs/man/${page} says version ${CMAKE_MATCH_1} in its .TH line; "
                        "CMakeLists.txt says ${PROJECT_VERSION}: make them the same")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  set(gz ${PROJECT_BINARY_DIR}/share/man/man1/${page}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/share/man/man1
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${gz}
    DEPENDS ${source}
    COMMENT "Man page ${page}"
    VERBATIM)
  list(APPEND qmt_man_pages ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

add_custom_target(qmt_desktop_files ALL DEPENDS ${qmt_icons} ${qmt_man_pages})

# --- Desktop entry, MIME type, metainfo, completion, documentation.
install(FILES ${PROJECT_SOURCE_DIR}/share/applications/qmtedit.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/share/mime/packages/qmtedit.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/share/metainfo/org.example.qmtedit.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/share/bash-completion/completions/qmt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The licence and the changelog, where Debian looks for them: copyright
# in Debian's machine-readable format, made from LICENSE (the MIT licence,
# which that format calls Expat), and changelog.gz, the changelog of a
# package that is its own upstream. The changelog's latest entry must be
# the project's version.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE qmt_license)
if(NOT qmt_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) ...\" followed by the licence's text")
endif()
set(qmt_copyright_holders "${CMAKE_MATCH_1}")
# Each line of the text indented by one blank, an empty line as " .".
string(REPLACE "\n" ";" qmt_license_lines "${CMAKE_MATCH_2}")
set(qmt_license_text "")
foreach(line IN LISTS qmt_license_lines)
  if(line STREQUAL "")
    string(APPEND qmt_license_text " .\n")
  else()
    string(APPEND qmt_license_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/share/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: qmtedit

Files: *
Copyright: ${qmt_copyright_holders}
License: Expat
${qmt_license_text}")
set(qmt_changelog_source ${PROJECT_SOURCE_DIR}/share/doc/qmtedit/changelog)
file(STRINGS ${qmt_changelog_source} qmt_changelog_top LIMIT_COUNT 1)
if(NOT qmt_changelog_top MATCHES "^qmtedit \\(([^)]*)\\) ")
  message(FATAL_ERROR "share/doc/qmtedit/changelog: its first line is no \"qmtedit (VERSION) ...\"")
elseif(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "share/doc/qmtedit/changelog's latest entry is ${CMAKE_MATCH_1}; "
                      "CMakeLists.txt says ${PROJECT_VERSION}: add an entry for it")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${qmt_changelog_source})
set(qmt_changelog ${PROJECT_BINARY_DIR}/share/doc/changelog.gz)
add_custom_command(
  OUTPUT ${qmt_changelog}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${qmt_changelog_source} ${qmt_changelog}
  DEPENDS ${qmt_changelog_source}
  COMMENT "changelog.gz"
  VERBATIM)
add_custom_target(qmt_changelog ALL DEPENDS ${qmt_changelog})
install(FILES ${PROJECT_BINARY_DIR}/share/doc/copyright ${qmt_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/sample.qmt ${PROJECT_SOURCE_DIR}/examples/sample.sav
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# --- Debian package. Its dependencies are found by dpkg-shlibdeps from the
# libraries the programs link (Qt 6 Widgets, Gui and Core, the C and C++
# run-time); the font is added by hand, since no library names it. The
# desktop, MIME and icon caches are refreshed by the triggers of their own
# Debian packages.
set(QMT_PACKAGE_MAINTAINER "qmtedit developers <qmtedit@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qmtedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qmtedit developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of save-data flags described by project files")
set(CPACK_PACKAGE_DESCRIPTION "qmtedit changes single bytes of a save-data file at the offsets that a
project file (*.qmt, code page 932) declares: up to 16 pages of up to 16
named flags, each given a value from 0 to 255 in decimal or hexadecimal.
qmt, its command-line companion, checks, shows and reads project files and
applies flag values from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QMT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
# The bash completion of qmt takes the line apart with awk, which the
# package names in no relation: Debian takes awk for essential, and lintian
# refuses a Depends or Recommends on it (needlessly-depends-on-awk).
include(CPack)
