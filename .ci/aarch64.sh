#!/usr/bin/env bash
# The 64-bit ARM build: cross-compile tavorin and its unit tests with
# Debian's g++-aarch64-linux-gnu, then run the unit tests, and the
# end-to-end and property suites against that program, under qemu-aarch64
# (user mode).
# Build folders: build-arm (aarch64), build-pkg (native, for the end-to-end
# test programs, as .ci/windows.sh has it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
start=$(date +%s)

. .ci/install.sh
install_missing cmake g++ libgtest-dev googletest g++-aarch64-linux-gnu qemu-user

sysroot=/usr/aarch64-linux-gnu
emulator=(qemu-aarch64 -L "$sysroot")

echo "== aarch64: googletest for aarch64"
gtest=$root/build-arm/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B build-arm/googletest -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build build-arm/googletest -j"$jobs" >/dev/null
  cmake --install build-arm/googletest >/dev/null
fi

echo "== aarch64: build tavorin and its tests"
cmake -S . -B build-arm -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" -DGTest_DIR="$gtest/lib/cmake/GTest"
cmake --build build-arm -j"$jobs"
# The ELF machine field (bytes 18 and 19) of an aarch64 program is 183.
machine=$(od -An -tu2 -j18 -N2 build-arm/tavorin | tr -d ' ')
if [ "$machine" != 183 ]; then
  echo "aarch64: build-arm/tavorin is not an aarch64 program (ELF machine $machine)" >&2
  exit 1
fi

echo "== aarch64: native build of the end-to-end tests"
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release
cmake --build build-pkg -j"$jobs"

echo "== aarch64: unit tests under qemu-aarch64"
ctest --test-dir build-arm -j"$jobs" --output-on-failure --no-tests=error --timeout 600

echo "== aarch64: end-to-end and property tests against the aarch64 tavorin under qemu-aarch64"
TAVORIN_CMD="${emulator[*]} $root/build-arm/tavorin" \
  ctest --test-dir build-pkg -j"$jobs" --output-on-failure --no-tests=error --timeout 600 -R '^(e2e|props)\.'
echo "== aarch64: done in $(($(date +%s) - start)) s"
