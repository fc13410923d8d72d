#!/usr/bin/env bash
# Builds the packages of the suite in build-package/ and tests each one.
#   scripts/package.sh [--deb]   the Debian package kiss-tools_VERSION_ARCH.deb,
#                                by `cpack -G DEB`; tests/install/deb_test.sh
#                                installs it into a scratch root and removes it
#   scripts/package.sh --windows the Windows zip kiss-tools-VERSION-win64.zip from
#                                the programs and manuals in build-windows/dist/
#                                (scripts/windows.sh is run first when that folder
#                                holds no program: run it again after a change);
#                                tests/install/zip_test.sh runs its README.txt
#                                workflow under wine and compares the cells with
#                                those of the Linux programs
#   scripts/package.sh --deb --windows   both
#   KISS_PACKAGE_BUILD_DIR=DIR   build somewhere else than build-package
#   KISS_WINDOWS_BUILD_DIR=DIR   the Windows build, as for scripts/windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

deb=0 windows=0
for arg in "$@"; do
  case "$arg" in
    --deb) deb=1 ;;
    --windows) windows=1 ;;
    *) echo "usage: scripts/package.sh [--deb] [--windows]" >&2; exit 2 ;;
  esac
done
[ "$windows" = 1 ] || deb=1

KISS_NEED_PACKAGING=1 scripts/setup.sh
build=${KISS_PACKAGE_BUILD_DIR:-build-package}
jobs=${KISS_JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The build of the Debian package's programs, with the tests' build type (the
# package strips them), and of the example generator that draws the zip's
# sample doll.
echo "=== package build"
cmake -S . -B "$build" -G Ninja -DKISS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKISS_BUILD_TESTS=OFF "${launcher[@]}"
cmake --build "$build" -j"$jobs"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || { echo "package.sh: no version in $build/CPackConfig.cmake" >&2; exit 1; }

if [ "$deb" = 1 ]; then
  echo "=== Debian package"
  rm -f "$build"/*.deb
  (cd "$build" && cpack -G DEB)
  package=$(ls "$build"/*_"$version"_*.deb)
  bash tests/install/deb_test.sh "$package" . cmake "$build" "$build/examples/make_examples" "$version"
fi

# make_sample_doll FOLDER : the zip's sample doll, one line for each kind of
# picture, and the answers to quim's questions that README.txt uses.
make_sample_doll() {
  "$build/examples/make_examples" "$1" >/dev/null    # the pictures as BMP
  mkdir -p "$1/layers" && "$build/examples/make_examples" --layers "$1/layers" >/dev/null    # and as PNG layers
  for answers in packaging/sample/*.txt; do
    as_crlf "$answers" >"$1/$(basename "$answers")"
  done
}

# as_crlf FILE : FILE with CR LF line ends, on standard output.
as_crlf() {
  sed 's/\r$//; s/$/\r/' "$1"
}

if [ "$windows" = 1 ]; then
  echo "=== Windows zip"
  dist="${KISS_WINDOWS_BUILD_DIR:-build-windows}/dist"
  if ! ls "$dist"/*.exe >/dev/null 2>&1; then
    scripts/windows.sh
  fi
  name="kiss-tools-$version-win64"
  stage="$build/$name"
  rm -rf "$stage" "$build/$name.zip"
  mkdir -p "$stage/sample"
  # The programs and their manuals as scripts/windows.sh leaves them (text with
  # CR LF); README.txt lists every program with its manual's NAME line.
  cp "$dist"/*.exe "$dist"/*.txt "$stage/"
  programs=""
  for exe in "$stage"/*.exe; do
    program=$(basename "$exe" .exe)
    line=$(sed -n "s/^$program \\\\- //p" "man/$program.1" | sed 's/\\-/-/g')
    programs+=$(printf '  %-13s %s' "$program.exe" "$line")$'\n'
  done
  awk -v programs="${programs%$'\n'}" -v version="$version" -v folder="$name" '
    $0 == "@PROGRAMS@" { print programs; next }
    { gsub(/@VERSION@/, version); gsub(/@FOLDER@/, folder); print }' packaging/README.txt >"$stage/README.tmp"
  as_crlf "$stage/README.tmp" >"$stage/README.txt"
  rm "$stage/README.tmp"
  as_crlf LICENSE >"$stage/LICENSE.txt"
  as_crlf CHANGELOG.md >"$stage/CHANGELOG.txt"
  make_sample_doll "$stage/sample"
  (cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
  echo "=== $build/$name.zip:"
  (cd "$build" && cmake -E tar tf "$name.zip")
  bash tests/install/zip_test.sh "$build/$name.zip" . cmake "$build" "$version"
fi
