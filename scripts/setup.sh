#!/usr/bin/env bash
# Installs what building and testing the suite needs, when it is missing.
# Debian packages only; run as root (or with sudo available).
#   scripts/setup.sh --bench   also the other programs that bench/run.sh times
#                              beside zarn (Pillow with numpy, and ImageMagick)
#                              and that bench/preview_bench.sh measures PNGs
#                              with (optipng and pngcheck), strace, with
#                              which bench/run.sh counts directory reads, and
#                              mkdoll's peers (pngquant, and the GNOME
#                              backgrounds its layers are cut from)
set -euo pipefail

bench=0
for arg in "$@"; do
  case "$arg" in
    --bench) bench=1 ;;
    *) echo "usage: scripts/setup.sh [--bench]" >&2; exit 2 ;;
  esac
done

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
command -v g++ >/dev/null 2>&1 || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# celtopng writes its PNGs with zlib; its tests read them back with
# stb_image.h.
[ -f /usr/include/stb/stb_image.h ] || need+=(libstb-dev)
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
# scripts/test.sh checks first that the C++ sources are formatted as
# .clang-format says.
command -v clang-format >/dev/null 2>&1 || need+=(clang-format)
if [ "${KISS_NEED_CLANG:-0}" = 1 ]; then
  command -v clang++ >/dev/null 2>&1 || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
fi
if [ "$bench" = 1 ]; then
  # The Debian Python and its packages, whichever python3 comes first on the
  # PATH; and /usr/bin/convert is ImageMagick's, where a convert elsewhere on
  # the PATH may be something else.
  /usr/bin/python3 -c 'import PIL' >/dev/null 2>&1 || need+=(python3-pil)
  /usr/bin/python3 -c 'import numpy' >/dev/null 2>&1 || need+=(python3-numpy)
  [ -x /usr/bin/convert ] || need+=(imagemagick)
  [ -x /usr/bin/optipng ] || need+=(optipng)
  [ -x /usr/bin/pngcheck ] || need+=(pngcheck)
  [ -x /usr/bin/strace ] || need+=(strace)
  # mkdoll's benchmark: pngquant as a peer, and pictures nobody here made.
  command -v pngquant >/dev/null 2>&1 || need+=(pngquant)
  [ -d /usr/share/backgrounds/gnome ] || need+=(gnome-backgrounds)
fi

if [ "${KISS_NEED_WINDOWS:-0}" = 1 ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(mingw-w64)
  [ -f /usr/x86_64-w64-mingw32/lib/libz.a ] || need+=(libz-mingw-w64-dev)
  command -v wine >/dev/null 2>&1 || need+=(wine)
  command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
  [ -d /usr/src/googletest ] || need+=(googletest)
  command -v groff >/dev/null 2>&1 || need+=(groff-base)
fi

# scripts/package.sh: CPack's Debian package computes its dependencies with
# dpkg-shlibdeps; its test finds the pages with man and installs without root
# under fakeroot.
if [ "${KISS_NEED_PACKAGING:-0}" = 1 ]; then
  command -v dpkg-shlibdeps >/dev/null 2>&1 || need+=(dpkg-dev)
  command -v man >/dev/null 2>&1 || need+=(man-db)
  [ "$(id -u)" -eq 0 ] || command -v fakeroot >/dev/null 2>&1 || need+=(fakeroot)
fi

if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}"
fi
