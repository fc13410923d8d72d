#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   scripts/fuzz.sh            every target for 30 seconds (what CI does)
#   scripts/fuzz.sh 600        every target for 10 minutes
#   scripts/fuzz.sh 600 bmp    only the targets whose name contains "bmp"
# Targets: bmp (bitmap reader and a whole zarn run), quim (reading a source
# picture and writing the palette), inspect (tesh's cell and palette checks)
# and names (the file-name rules and both converters' command lines).
# New inputs go to a scratch directory; the kept corpus in fuzz/corpus/ is only
# read. An input that finds something is kept in <build>/findings/; to keep it
# for good, minimise it with `<target>_fuzzer -minimize_crash=1 <input>`, mend
# the fault and copy it into fuzz/corpus/<name>/. To refresh a corpus after a
# long run, merge into a fresh directory:
#   <target>_fuzzer -merge=1 <fresh dir> fuzz/corpus/<name> <new inputs>
#   KISS_FUZZ_BUILD_DIR=dir   build directory (default build-fuzz)
#   KISS_JOBS=N               build jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
filter=${2:-}
KISS_NEED_CLANG=1 scripts/setup.sh

build=${KISS_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${KISS_JOBS:-$(nproc)}
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKISS_FUZZ=ON -DKISS_BUILD_TESTS=OFF -DKISS_WERROR=ON >/dev/null
targets=$(cd fuzz/corpus && ls -d */ | tr -d /)
for name in $targets; do
  [ -z "$filter" ] || [[ "$name" == *"$filter"* ]] || continue
  cmake --build "$build" --target "${name}_fuzzer" -j"$jobs" >/dev/null
done

findings="$PWD/$build/findings"
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for name in $targets; do
  [ -z "$filter" ] || [[ "$name" == *"$filter"* ]] || continue
  mkdir -p "$scratch/$name"
  log="$scratch/$name.log"
  # The scratch directory comes first: libFuzzer writes what it finds there.
  # Targets that touch the disk work in their own scratch directory too, a
  # short relative name from where the fuzzer runs.
  if (cd "$scratch" && KISS_FUZZ_SCRATCH="$scratch/$name.work" \
        "$OLDPWD/$build/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -dict="$OLDPWD/fuzz/kiss.dict" -artifact_prefix="$findings/$name-" \
        -print_final_stats=1 "$scratch/$name" "$OLDPWD/fuzz/corpus/$name" >"$log" 2>&1); then
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz $name: ${runs:-?} executions in ${seconds}s, no finding"
  else
    echo "fuzz $name: FINDING (kept in $findings)"; tail -n 40 "$log"; status=1
  fi
done
exit $status
