# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
# The posix thread model gives std::thread and std::mutex; libgcc, libstdc++ and
# winpthread are linked statically so that the programs need no DLL of the
# toolchain beside them (under Wine as on a bare Windows machine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KEZ_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KEZ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KEZ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KEZ_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KEZ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests of cross-built programs run under Wine.
find_program(KEZ_WINE_PROGRAM NAMES wine wine64)
if(KEZ_WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KEZ_WINE_PROGRAM})
endif()

# -O2 rather than -O3: GCC 12 reports false -Wrestrict overlaps inside
# std::string at -O3, and warnings are errors.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
