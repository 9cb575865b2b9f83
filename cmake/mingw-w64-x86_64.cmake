# Cross-compile the Windows console program with Debian's mingw-w64
# (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTAVORIN_TESTS=OFF
#   cmake --build build-win        # build-win/tavorin.exe, no DLL needed
# With the tests, googletest is first built for Windows from the Debian
# package googletest (/usr/src/googletest) and found through GTest_DIR;
# .ci/windows.sh does that and runs everything under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVORIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVORIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVORIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVORIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVORIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# mingw's own printf family (it rounds %.2f half-to-even like glibc); the
# msvcrt one does not.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

# Every .exe (the program and its tests) is linked statically, so none
# needs a libstdc++ or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and other .exe files built here run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The test programs list their cases under Wine when ctest runs, not while
# they are built, so the build needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
