#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 and runs the whole test
# suite under wine: the unit tests as Windows programs, and the whole-program
# tests, from a build for this host, on the .exe files. Leaves zarn.exe,
# quim.exe, tesh.exe, celtopng.exe, mkdoll.exe and their manual pages as text with CR LF
# line ends in build-windows/dist/, ready to be zipped.
#   KISS_WINDOWS_BUILD_DIR=DIR  build somewhere else than build-windows
set -euo pipefail
cd "$(dirname "$0")/.."

KISS_NEED_WINDOWS=1 scripts/setup.sh
build=${KISS_WINDOWS_BUILD_DIR:-build-windows}
jobs=${KISS_JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null 2>&1 &&
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

echo "=== Windows cross build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DKISS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build "$build" -j"$jobs"

dist="$build/dist"
rm -rf "$dist" "$build/install"
cmake --install "$build" --prefix "$build/install" >/dev/null
mkdir -p "$dist"
cp "$build"/install/bin/*.exe "$dist/"
x86_64-w64-mingw32-strip "$dist"/*.exe
for page in "$build"/install/share/man/man1/*.1; do
  name=$(basename "$page" .1)
  groff -man -Tascii -P-cbou "$page" 2>/dev/null | sed 's/$/\r/' >"$dist/$name.txt"
done
echo "=== Windows programs in $dist:"
ls "$dist"

# wine in a prefix of its own, thrown away at the end. Its server is started
# here, away from CTest's output pipes: CTest waits for every pipe of a test
# to close, and a server that the first test started would hold them open.
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

echo "=== unit tests under wine"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

echo "=== whole-program tests of the Windows programs under wine"
# The tests and their process runner are built for this host; the runner
# starts every program as wine PROGRAM.exe.
runner="$build/host-runner"
cmake -S . -B "$runner" -G Ninja -DKISS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKISS_WINDOWS_BUILD="$(cd "$build" && pwd)" "${launcher[@]}"
cmake --build "$runner" -j"$jobs"
status=0
ctest --test-dir "$runner/tests" --output-on-failure -j"$jobs" || status=$?
echo "=== skipped under wine, and why"
awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
     /^not under wine: / { sub(/^not under wine: /, ""); print "  " name ": " $0 }' \
  "$runner/tests/Testing/Temporary/LastTest.log"
exit "$status"
