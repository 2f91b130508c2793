# Cross build for 64-bit Windows with MinGW-w64 (posix threads, for std::thread),
# run under Wine: ctest and gtest_discover_tests start the programs through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(orv_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${orv_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${orv_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${orv_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${orv_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(ORV_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORV_WINE})
# Static libraries (zlib), so the programs need no DLL beside them.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# The compiler's own runtime linked in, so the programs run without its DLLs on Wine's path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
