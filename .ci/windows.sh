#!/usr/bin/env bash
# The Windows build: cross-compile tavorin.exe and its unit tests with
# mingw-w64, then run the unit tests and the end-to-end suite against the
# .exe under Wine, headless. Build folders: build-win (Windows), build-pkg
# (native, for the end-to-end test programs; .ci/package.sh packs it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

if ! grep -q 'src/host/windows/tests' tests/CMakeLists.txt || ! grep -q 'packaging.cmake' CMakeLists.txt; then
  echo "windows: tests/CMakeLists.txt must build src/host/windows/tests (and only the unit tests) for" \
    "WIN32, and CMakeLists.txt include cmake/packaging.cmake" >&2
  exit 1
fi

. .ci/install.sh
install_missing cmake g++ libgtest-dev googletest g++-mingw-w64-x86-64-posix wine wine64

# Wine in a fresh scratch folder, no display, no desktop integration.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavorin-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix HOME=$scratch/home TMPDIR=$scratch/tmp
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# Wine enforces read-only files only for a user who is not root: as root,
# run Wine and the tests as the user nobody.
as_user=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    chown 65534:65534 "$scratch"
  else
    export TAVORIN_WINE_ROOT=1
  fi
fi
"${as_user[@]}" mkdir -p "$HOME" "$TMPDIR"

# Debian's wine64 loader sits at a fixed low address with no preloader, so
# its randomly placed heap now and then covers the address where Wine maps
# the shared user data; that run ends at once with exit code 1 ("failed to
# map the shared user data"). Every Wine run goes without randomisation.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_layout=(setarch "$(uname -m)" -R)
fi
wine_run=("${as_user[@]}" "${fixed_layout[@]}")

finish() {
  "${as_user[@]}" wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT

# The prefix is made while the build runs.
start=$(date +%s)
"${wine_run[@]}" wineboot -i >"$scratch/wineboot.log" 2>&1 &
boot=$!

echo "== windows: googletest for mingw-w64"
gtest=$root/build-win/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B build-win/googletest -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build build-win/googletest -j"$jobs" >/dev/null
  cmake --install build-win/googletest >/dev/null
fi

echo "== windows: build tavorin.exe and its tests"
cmake -S . -B build-win -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DGTest_DIR="$gtest/lib/cmake/GTest"
cmake --build build-win -j"$jobs"

echo "== windows: native build of the end-to-end tests"
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release
cmake --build build-pkg -j"$jobs"

if ! wait "$boot"; then
  cat "$scratch/wineboot.log"
  exit 1
fi
# A server left from wineboot cannot be made persistent: let it end first.
"${as_user[@]}" wineserver -w
"${as_user[@]}" wineserver -p
# Without one warm-up run, a test that captures standard error hangs.
"${wine_run[@]}" wine cmd.exe /c exit 0
echo "== windows: Wine ready after $(($(date +%s) - start)) s"

# The tests write their records in the build folders.
if [ "${#as_user[@]}" -gt 0 ]; then
  mkdir -p build-pkg/Testing
  chown -R 65534:65534 build-win build-pkg/Testing
fi

# With TAVORIN_HOST=windows the end-to-end tests expect the Windows
# behaviour where it differs (file times in 100 ns ticks, hidden dot-files,
# the 259-character name limit, no exact text for a size-limit failure).
export TAVORIN_HOST=windows
echo "== windows: unit tests under Wine"
"${wine_run[@]}" ctest --test-dir build-win -j"$jobs" --output-on-failure --no-tests=error --timeout 600

echo "== windows: end-to-end tests against tavorin.exe under Wine"
TAVORIN_CMD="wine $root/build-win/tavorin.exe" \
  "${wine_run[@]}" ctest --test-dir build-pkg -j"$jobs" --output-on-failure --no-tests=error --timeout 600 \
  -R '^e2e\.'

echo "== windows: the .zip"
(cd build-win && cpack -G ZIP >/dev/null)
zip=$(ls build-win/packages/tavorin-*-win64.zip)
cmake -E make_directory "$scratch/unzipped"
(cd "$scratch/unzipped" && cmake -E tar xf "$root/$zip")
chmod -R a+rX "$scratch/unzipped"
exe=$(ls "$scratch"/unzipped/*/bin/tavorin.exe)
"${wine_run[@]}" wine "$exe" -help >"$scratch/usage.txt"
grep -q '^Usage : Tavorin' "$scratch/usage.txt"
# The packed .exe has its manifest: a Greek name, which the Western code
# pages lack, is found and opened (Wine honours the UTF-8 code page).
mkdir "$scratch/names"
cp examples/demo1.lmp "$scratch/names/Ωx.lmp"
chmod -R a+rwX "$scratch/names"
(cd "$scratch/names" && "${wine_run[@]}" wine "$exe" '*.lmp' >listing.txt)
grep -q '^LMP file      : Ωx\.lmp$' "$scratch/names/listing.txt"
echo "== windows: $zip runs"
echo "== windows: done in $(($(date +%s) - start)) s"
