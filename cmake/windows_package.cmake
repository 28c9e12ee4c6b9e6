# The Windows package: qmt-VERSION-windows-x64.zip with qmt.exe (stripped),
# README.txt (the README's section "Windows", with Windows' line ends) and
# LICENSE.txt, in a folder of the same name.
#
#   cmake --preset windows && cmake --build --preset windows && cpack --preset windows

# The section from its heading to the next one of its level.
file(READ ${PROJECT_SOURCE_DIR}/README.md qmt_readme)
string(FIND "${qmt_readme}" "\n## Windows\n" qmt_start)
if(qmt_start LESS 0)
  message(FATAL_ERROR "README.md has no section \"## Windows\"")
endif()
math(EXPR qmt_start "${qmt_start} + 1")
string(SUBSTRING "${qmt_readme}" ${qmt_start} -1 qmt_section)
string(FIND "${qmt_section}" "\n## " qmt_end)
if(qmt_end GREATER 0)
  string(SUBSTRING "${qmt_section}" 0 ${qmt_end} qmt_section)
endif()
set(QMT_WINDOWS_README ${PROJECT_BINARY_DIR}/package/README.txt)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE qmt_license)
foreach(text qmt_section qmt_license)
  string(REPLACE "\n" "\r\n" ${text} "${${text}}")
endforeach()
file(WRITE ${QMT_WINDOWS_README} "qmt ${PROJECT_VERSION} for Windows\r\n\r\n${qmt_section}\r\n")
file(WRITE ${PROJECT_BINARY_DIR}/package/LICENSE.txt "${qmt_license}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)

install(TARGETS qmt RUNTIME DESTINATION .)
install(FILES ${QMT_WINDOWS_README} ${PROJECT_BINARY_DIR}/package/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qmt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the qmtedit authors")
set(CPACK_PACKAGE_FILE_NAME qmt-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
