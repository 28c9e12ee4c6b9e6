# Qt for Windows, the static build of tools/qt-mingw, found in its cache
# (or at QMT_QT_MINGW_DIR); moc and rcc come from the build machine's Qt
# of the same version.
set(QMT_QT_MINGW_DIR "" CACHE PATH "Qt 6 for Windows (static, MinGW-w64); empty: tools/qt-mingw's cache")
set(qmt_qt_dir "${QMT_QT_MINGW_DIR}")
if(NOT qmt_qt_dir)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/qt-mingw --where
    OUTPUT_VARIABLE qmt_qt_dir RESULT_VARIABLE qmt_qt_missing OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(qmt_qt_missing)
    message(FATAL_ERROR "No Qt for Windows in ${qmt_qt_dir}: make it with tools/qt-mingw "
      "(QMT_QT_MINGW_ARCHIVE=ARCHIVE unpacks an archive of it instead of building), "
      "or configure with -DQMT_GUI=OFF for qmt.exe alone")
  endif()
endif()
message(STATUS "Qt for Windows: ${qmt_qt_dir}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qmt_qt_dir}/.qmtedit-complete)
list(APPEND CMAKE_FIND_ROOT_PATH ${qmt_qt_dir})
list(APPEND CMAKE_PREFIX_PATH ${qmt_qt_dir})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
