# What a build for another system needs to run on the build machine: the
# generator of the code page 932 tables, which asks the build machine's
# glibc iconv, and cli_test, whose tables run the built qmt.exe through
# Wine. Both come from this project configured for the build machine
# without the window, in host/ of this build; only those two targets (and
# what they need) are built. Its output is shown only when a step fails.
include(ExternalProject)

set(QMT_HOST_BINARY_DIR ${PROJECT_BINARY_DIR}/host)
set(QMT_HOST_CP932_TABLE_GEN ${QMT_HOST_BINARY_DIR}/src/text/cp932_table_gen)
set(QMT_HOST_CLI_TEST ${QMT_HOST_BINARY_DIR}/tests/cli/cli_test)

ExternalProject_Add(qmt_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${QMT_HOST_BINARY_DIR}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DQMT_GUI=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target cp932_table_gen cli_test
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${QMT_HOST_CP932_TABLE_GEN} ${QMT_HOST_CLI_TEST}
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_OUTPUT_ON_FAILURE ON)
