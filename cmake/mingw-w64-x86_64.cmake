# Windows x64 programs from Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
# The posix thread model: GoogleTest's threads need it. Everything is linked
# statically, so that qmt.exe imports nothing but KERNEL32 and msvcrt, which
# every Windows has. Tests run under Wine (wine from the PATH).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QMT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QMT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QMT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QMT_MINGW_PREFIX}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QMT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# 64-bit offsets in the C library's calls, as on Linux.
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
