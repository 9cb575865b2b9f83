#!/usr/bin/env bash
# Install and packages: `cmake --install` of the native build, the manual
# page rendered, the .deb built, checked by lintian, installed and run, then
# removed again.
# Build folder: build-pkg. (.ci/windows.sh makes the .zip of build-win.)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

if ! grep -q 'packaging.cmake' CMakeLists.txt; then
  echo "package: CMakeLists.txt does not include cmake/packaging.cmake yet" >&2
  exit 1
fi

. .ci/install.sh
install_missing cmake g++ libgtest-dev man-db groff-base lintian

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavorin-package.XXXXXX")
installed=""
finish() {
  if [ -n "$installed" ]; then
    dpkg -r tavorin >/dev/null || true
  fi
  rm -rf "$scratch"
}
trap finish EXIT

echo "== package: manual page"
warnings=$(MANWIDTH=80 man --warnings -l man/tavorin.1 2>&1 >"$scratch/tavorin.txt")
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
grep -q '^EXIT STATUS' "$scratch/tavorin.txt"

echo "== package: build and install"
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release
cmake --build build-pkg -j"$jobs"
cmake --install build-pkg --prefix "$scratch/usr" >/dev/null
test -x "$scratch/usr/bin/tavorin"
test -f "$scratch/usr/share/man/man1/tavorin.1.gz"
test -f "$scratch/usr/share/doc/tavorin/copyright"
test -f "$scratch/usr/share/doc/tavorin/changelog.gz"
# Compressed as Debian does: no file name or time stamp in the gzip header.
cmp <(gzip -9n <man/tavorin.1) "$scratch/usr/share/man/man1/tavorin.1.gz"
"$scratch/usr/bin/tavorin" 'examples/*.lmp' >/dev/null

echo "== package: .deb"
rm -rf build-pkg/packages
(cd build-pkg && cpack -G DEB >/dev/null)
deb=$(ls build-pkg/packages/tavorin_*.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends
dpkg-deb --contents "$deb" >"$scratch/contents.txt"
grep -q '\./usr/bin/tavorin$' "$scratch/contents.txt"
grep -q '\./usr/share/man/man1/tavorin\.1\.gz$' "$scratch/contents.txt"
grep -q '\./usr/share/doc/tavorin/copyright$' "$scratch/contents.txt"

echo "== package: lintian"
# Errors fail the step; warnings and the rest are shown.
lintian --fail-on error --display-info "$deb"

if [ "$(id -u)" = 0 ]; then
  dpkg -i "$deb" >/dev/null
  installed=yes
  prog=/usr/bin/tavorin
  MANWIDTH=80 man tavorin >"$scratch/installed.txt"
  grep -q '^EXIT STATUS' "$scratch/installed.txt"
else
  # Without root, unpack the package where dpkg would put it.
  dpkg-deb -x "$deb" "$scratch/root"
  prog=$scratch/root/usr/bin/tavorin
fi
cp examples/*.lmp "$scratch/"
(cd "$scratch" && "$prog" '*.lmp' >listing.txt)
grep -q '^LMP file      : ' "$scratch/listing.txt"
"$prog" -help | grep '^Usage : Tavorin' >/dev/null
echo "== package: $deb installs and runs"
