# Cross-compile for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DTAVORIN_TESTS=OFF
#   cmake --build build-arm        # build-arm/tavorin for aarch64
# With the tests, googletest is first built for aarch64 from the Debian
# package googletest (/usr/src/googletest) and found through GTest_DIR;
# .ci/aarch64.sh does that and runs everything under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TAVORIN_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TAVORIN_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TAVORIN_CROSS_PREFIX}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVORIN_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under the user-mode emulator (package
# qemu-user), with the C library of the cross toolchain.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${TAVORIN_CROSS_PREFIX})

# The test programs list their cases under the emulator when ctest runs,
# not while they are built.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
