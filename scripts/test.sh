#!/usr/bin/env bash
# Checks first that every tracked C++ source is formatted as .clang-format
# says, then builds the suite with warnings as errors and runs every test:
# first in the normal build, then in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a short, fixed time,
# then the Windows build, its tests run under wine (scripts/windows.sh).
#   KISS_SKIP_SANITIZE=1  leave out the sanitizer build
#   KISS_SKIP_FUZZ=1      leave out the fuzz runs
#   KISS_FUZZ_SECONDS=N   seconds per fuzz target (default 30)
#   KISS_SKIP_WINDOWS=1   leave out the Windows build and its tests under wine
#                         (for quick local runs; CI never sets it)
#   KISS_JOBS=N           build and test jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# The format first, as it takes seconds: every tracked C++ source as
# clang-format writes it in the style of .clang-format (the fuzz corpus is
# data, not code).
cxx_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cc' '*.h' ':!:fuzz/corpus/'
  else
    find . \( -path './build*' -o -path ./fuzz/corpus \) -prune -o \( -name '*.cc' -o -name '*.h' \) -print0
  fi
}
echo "=== format"
cxx_sources | xargs -0 clang-format --dry-run -Werror

jobs=${KISS_JOBS:-$(nproc)}

# A compiler cache, where one is installed, for the repeated local builds.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

run_suite() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DKISS_WERROR=ON "${launcher[@]}" "$@"
  cmake --build "$build" -j"$jobs"
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

echo "=== normal build"
run_suite "${KISS_BUILD_DIR:-build}" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${KISS_SKIP_SANITIZE:-0}" != 1 ]; then
  echo "=== sanitizer build"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  run_suite "${KISS_SANITIZE_BUILD_DIR:-build-sanitize}" -DCMAKE_BUILD_TYPE=Debug -DKISS_SANITIZE=ON
fi

if [ "${KISS_SKIP_FUZZ:-0}" != 1 ]; then
  echo "=== fuzzing"
  scripts/fuzz.sh "${KISS_FUZZ_SECONDS:-30}"
fi

if [ "${KISS_SKIP_WINDOWS:-0}" != 1 ]; then
  scripts/windows.sh
fi

# The packages, built and tried as a user would try them (scripts/package.sh):
# the Debian package installed and removed again, and, with the Windows build
# above, the Windows zip's README.txt workflow under wine.
echo "=== packages"
if [ "${KISS_SKIP_WINDOWS:-0}" != 1 ]; then
  scripts/package.sh --deb --windows
else
  scripts/package.sh --deb
fi
