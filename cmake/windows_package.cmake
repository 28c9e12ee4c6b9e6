# The Windows package: qmtedit-VERSION-windows-x64.zip, in a folder of the
# same name: qmtedit.exe and qmt.exe (stripped), the sample project and its
# save, README.txt for Windows users (share/windows/README.txt), LICENSE.txt,
# and Qt's licence with a notice of where Qt's source is and how to relink
# (Qt-NOTICE.txt, Qt-LGPL-3.txt, Qt-GPL-3.txt). Texts in UTF-8 with
# Windows' line ends.
#
#   cmake --preset windows && cmake --build --preset windows && cpack --preset windows

set(qmt_package_dir ${PROJECT_BINARY_DIR}/package)
# qmt_package_text(SOURCE NAME): SOURCE as NAME in the package, its
# @VARIABLES@ filled in.
function(qmt_package_text source name)
  file(READ ${source} text)
  string(CONFIGURE "${text}" text @ONLY)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${qmt_package_dir}/${name} "${text}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${qmt_package_dir}/${name} DESTINATION .)
endfunction()

# The Debian version of Qt that tools/qt-mingw built, for the notice.
execute_process(COMMAND dpkg-query -W -f=\${Version} qt6-base-dev
  OUTPUT_VARIABLE QT_DEBIAN_VERSION RESULT_VARIABLE qmt_no_qt ERROR_QUIET)
if(qmt_no_qt)
  set(QT_DEBIAN_VERSION "6.4.2+dfsg-10")
endif()
qmt_package_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
qmt_package_text(${PROJECT_SOURCE_DIR}/share/windows/README.txt README.txt)
install(TARGETS qmt RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/examples/sample.qmt ${PROJECT_SOURCE_DIR}/examples/sample.sav DESTINATION .)
if(QMT_GUI)
  install(TARGETS qmtedit RUNTIME DESTINATION .)
  qmt_package_text(${PROJECT_SOURCE_DIR}/share/windows/Qt-NOTICE.txt Qt-NOTICE.txt)
  qmt_package_text(/usr/share/common-licenses/LGPL-3 Qt-LGPL-3.txt)
  qmt_package_text(/usr/share/common-licenses/GPL-3 Qt-GPL-3.txt)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qmtedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the qmtedit authors")
set(CPACK_PACKAGE_FILE_NAME qmtedit-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
