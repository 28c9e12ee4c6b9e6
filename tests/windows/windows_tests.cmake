# Tests of the Windows build, run under Wine in a prefix of this build's
# own (wine/), with one Wine server started before them and stopped after
# them (the fixture "wine"). GoogleTest is built for Windows from Debian's
# sources (libgtest-dev).
set(QMT_WINDOWS_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QMT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QMT_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)

# Names and arguments reach Windows programs through the locale's
# character set: UTF-8. No display: Wine stays headless.
set(QMT_WINE_ENVIRONMENT
  "WINEPREFIX=${PROJECT_BINARY_DIR}/wine" "WINEDEBUG=-all" "LC_ALL=C.UTF-8" "WINEDLLOVERRIDES=mscoree,mshtml=")
set(QMT_WINE_UNSET "DISPLAY=unset:" "WAYLAND_DISPLAY=unset:")

foreach(step start stop)
  add_test(NAME windows.wine.${step} COMMAND sh ${QMT_WINDOWS_TESTS_DIR}/wine_session.sh ${step})
  set_tests_properties(windows.wine.${step} PROPERTIES
    ENVIRONMENT "${QMT_WINE_ENVIRONMENT}" ENVIRONMENT_MODIFICATION "${QMT_WINE_UNSET}" TIMEOUT 120 LABELS windows)
endforeach()
set_tests_properties(windows.wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(windows.wine.stop PROPERTIES FIXTURES_CLEANUP wine)

# A test under Wine: `command` with the environment of the prefix and
# `environment` besides.
function(qmt_wine_test name)
  cmake_parse_arguments(T "" "" "COMMAND;ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${QMT_WINE_ENVIRONMENT};${T_ENVIRONMENT}" ENVIRONMENT_MODIFICATION "${QMT_WINE_UNSET}"
    FIXTURES_REQUIRED wine TIMEOUT 300 LABELS windows)
endfunction()

# A test program built for Windows, all its cases in one test (each case
# its own test would start Wine once more for every case), judged by what
# GoogleTest prints: Wine may end a process that has passed with another
# status (wine_spawn.cpp says why).
function(qmt_add_windows_test name)
  qmt_wine_test(windows.${name} COMMAND sh ${QMT_WINDOWS_TESTS_DIR}/wine_run.sh $<TARGET_FILE:${name}>)
  set_tests_properties(windows.${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
endfunction()

# The process tables of cli_test, built for the build machine, against
# qmt.exe: each row runs qmt.exe under Wine (through wine_spawn.exe, see
# its source) and must give what qmt gives on Linux, byte for byte; rows
# that cannot hold on Windows say why and are skipped.
add_executable(wine_spawn ${QMT_WINDOWS_TESTS_DIR}/wine_spawn.cpp)
target_link_libraries(wine_spawn PRIVATE qmt_warnings)
target_compile_definitions(wine_spawn PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
function(qmt_add_windows_cli_tests)
  qmt_wine_test(windows.cli_test COMMAND ${QMT_HOST_CLI_TEST} "--gtest_filter=*CliProcessTest*:*CliWindowsTest*"
    ENVIRONMENT "QMT_WINDOWS_QMT=$<TARGET_FILE:qmt>;QMT_WINDOWS_SPAWN=$<TARGET_FILE:wine_spawn>")
endfunction()

# qmtedit.exe in an X server of its own, driven by clicks and keys as the
# Linux end-to-end tests drive qmtedit (e2e_window.sh), in a Wine prefix of
# its own with a display.
function(qmt_add_windows_e2e)
  set(work ${PROJECT_BINARY_DIR}/tests/windows/work/e2e_window)
  add_test(NAME windows.e2e_window COMMAND bash ${QMT_WINDOWS_TESTS_DIR}/e2e_window.sh)
  set_tests_properties(windows.e2e_window PROPERTIES
    ENVIRONMENT "QMTEDIT=$<TARGET_FILE:qmtedit>;E2E_SOURCE_DIR=${PROJECT_SOURCE_DIR};E2E_WORK=${work};E2E_TIMEOUT=240;WINE_E2E_PREFIX=${PROJECT_BINARY_DIR}/wine-e2e"
    TIMEOUT 260 LABELS "windows;e2e")
endfunction()
