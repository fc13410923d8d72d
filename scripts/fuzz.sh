#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   scripts/fuzz.sh               every target for 30 seconds (what CI does)
#   scripts/fuzz.sh 600           every target for 10 minutes
#   scripts/fuzz.sh 600 bmp       only the targets whose name contains "bmp"
#   scripts/fuzz.sh -jobs 2 600   two workers side by side for each target,
#                                 each for 10 minutes
#   scripts/fuzz.sh --merge 600   afterwards, minimise the kept corpus together
#                                 with the run's new inputs and keep the result
#                                 (inputs named seed-* always stay)
#   scripts/fuzz.sh --coverage    no fuzzing: line coverage of the kept corpora
#                                 over the programs' code (a filter may follow)
# Targets: bmp (bitmap reader and zarn's scan, extraction and cell writer on
# in-memory files), zarn (a whole zarn run through the disk), quim (reading a
# source picture and writing the palette), dialogue (a whole quim run, typed
# answers and all, then tesh on what it left), inspect (tesh's cell and
# palette checks), names (the file-name rules and both converters' command
# lines) and preview (celtopng's readers and drawing).
# New inputs go to a scratch directory; the kept corpus in fuzz/corpus/ is only
# read, except with --merge. An input that finds something is kept in
# <build>/findings/; to keep it for good, minimise it with
# `<target>_fuzzer -minimize_crash=1 <input>`, mend the fault and copy it into
# fuzz/corpus/<name>/.
# The coverage run builds the replay targets with clang's source-based
# coverage, replays each kept corpus once and writes to <coverage build>/:
# report.txt (lines, functions and regions per file) and unreached.txt (every
# product line no kept input reaches, as file:line: text); both are printed.
#   KISS_FUZZ_BUILD_DIR=dir          fuzz build directory (default build-fuzz)
#   KISS_FUZZ_COVERAGE_BUILD_DIR=dir coverage build (default build-fuzz-coverage)
#   KISS_JOBS=N                      build jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage() {
  sed -n '2,12p' "$0" >&2
  exit 2
}

workers=1
merge=0
coverage=0
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    -jobs | --jobs)
      [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
      workers=$2
      shift 2
      ;;
    -jobs=* | --jobs=*)
      workers=${1#*=}
      [[ "$workers" =~ ^[1-9][0-9]*$ ]] || usage
      shift
      ;;
    --merge) merge=1; shift ;;
    --coverage) coverage=1; shift ;;
    -*) usage ;;
    *) positional+=("$1"); shift ;;
  esac
done

# Build directories may be given relative to the checkout or absolute.
in_checkout() {
  case "$1" in /*) echo "$1" ;; *) echo "$root/$1" ;; esac
}

jobs=${KISS_JOBS:-$(nproc)}
KISS_NEED_CLANG=1 scripts/setup.sh
# A compiler cache, where one is installed, as scripts/test.sh uses.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The names of the targets that pass the filter, one a line.
select_targets() {
  local filter=$1 name
  for name in $(cd fuzz/corpus && ls -d */ | tr -d /); do
    [ -z "$filter" ] || [[ "$name" == *"$filter"* ]] || continue
    echo "$name"
  done
}

if [ "$coverage" = 1 ]; then
  [ ${#positional[@]} -le 1 ] || usage
  targets=$(select_targets "${positional[0]:-}")
  [ -n "$targets" ] || { echo "fuzz: no target matches" >&2; exit 2; }
  build=$(in_checkout "${KISS_FUZZ_COVERAGE_BUILD_DIR:-build-fuzz-coverage}")
  coverage_flags="-fprofile-instr-generate -fcoverage-mapping"
  # No compiler cache here: a cache may give the objects source names
  # relative to some other build directory, and the report needs them whole.
  CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER= \
    -DCMAKE_BUILD_TYPE=Debug -DKISS_FUZZ=OFF -DKISS_BUILD_TESTS=OFF -DKISS_WERROR=ON -DCMAKE_CXX_FLAGS="$coverage_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
  cmake --build "$build" -j"$jobs" >/dev/null
  rm -rf "$build/profiles"
  mkdir -p "$build/profiles"
  for name in $targets; do
    LLVM_PROFILE_FILE="$build/profiles/$name.profraw" \
      "$build/fuzz/${name}_replay" "$root/fuzz/corpus/$name" >/dev/null
  done
  llvm-profdata merge -sparse "$build"/profiles/*.profraw -o "$build/corpora.profdata"
  # A profile that counts nothing, for the programs, which no target runs:
  # their code that no target links (such as their main functions) then
  # counts as unreached. Each program is read with it on its own, since the
  # programs and the targets each have a function named main.
  printf 'kiss_fuzz_no_function\n# Func Hash:\n0\n# Num Counters:\n1\n# Counter Values:\n0\n' \
    >"$build/nothing.proftext"
  llvm-profdata merge -sparse "$build/nothing.proftext" -o "$build/nothing.profdata"
  # Product code only: not the harnesses, tests, benchmarks, examples or the
  # system's headers.
  ignore='(^|/)(fuzz|tests|bench|examples)/|_test\.cc$|^/usr/'
  replays=()
  for name in $targets; do replays+=(-object "$build/fuzz/${name}_replay"); done
  # Line counts as "file line count", from the targets (their entry points
  # share one name, so llvm-cov warns of mismatched data for that harness
  # function) and from each program.
  {
    llvm-cov export -format=lcov "${replays[@]:1}" -instr-profile="$build/corpora.profdata" \
      -ignore-filename-regex="$ignore"
    for program in $(find "$build" -path "$build/CMakeFiles" -prune -o -path "$build/fuzz" -prune \
                       -o -type f -perm -u+x -print | sort); do
      llvm-cov export -format=lcov "$program" -instr-profile="$build/nothing.profdata" \
        -ignore-filename-regex="$ignore"
    done
  } 2>"$build/warnings.txt" |
    awk -F'[:,]' -v root="$root/" '
      /^SF:/ {
        file = substr($0, 4)
        if (index(file, root) == 1) file = substr(file, length(root) + 1)
      }
      /^DA:/ { print file, $2, $3 }' >"$build/lines.txt" ||
    { cat "$build/warnings.txt" >&2; exit 1; }
  # A line counts as reached when any target reaches it.
  sort -k1,1 -k2,2n -k3,3nr "$build/lines.txt" | awk '!seen[$1 " " $2]++' >"$build/reached.txt"
  : >"$build/unreached.txt"
  awk -v root="$root/" -v unreached="$build/unreached.txt" '
    !($1 in lines) { files[++count] = $1 }
    { lines[$1]++; total++ }
    $3 == 0 {
      missed[$1]++
      total_missed++
      while ((getline text < (root $1)) > 0) if (++n[$1] == $2) break
      printf "%s:%d: %s\n", $1, $2, text > unreached
    }
    END {
      printf "%-36s %8s %8s %8s\n", "File", "Lines", "Missed", "Cover"
      for (i = 1; i <= count; i++) {
        file = files[i]
        printf "%-36s %8d %8d %7.2f%%\n", file, lines[file], missed[file],
               100 * (lines[file] - missed[file]) / lines[file]
      }
      printf "%-36s %8d %8d %7.2f%%\n", "TOTAL", total, total_missed,
             100 * (total - total_missed) / total
    }' "$build/reached.txt" >"$build/report.txt"
  cat "$build/report.txt"
  echo
  echo "Product lines no kept input reaches ($(wc -l <"$build/unreached.txt")):"
  cat "$build/unreached.txt"
  exit 0
fi

[ ${#positional[@]} -le 2 ] || usage
seconds=${positional[0]:-30}
[[ "$seconds" =~ ^[0-9]+$ ]] || usage
targets=$(select_targets "${positional[1]:-}")
[ -n "$targets" ] || { echo "fuzz: no target matches" >&2; exit 2; }

build=$(in_checkout "${KISS_FUZZ_BUILD_DIR:-build-fuzz}")
CXX=clang++ cmake -S . -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKISS_FUZZ=ON -DKISS_BUILD_TESTS=OFF -DKISS_WERROR=ON >/dev/null
for name in $targets; do
  cmake --build "$build" --target "${name}_fuzzer" -j"$jobs" >/dev/null
done

findings="$build/findings"
mkdir -p "$findings"
# The scratch files on a memory file system where there is one: the
# targets that go through the disk write and remove files on every input.
scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for name in $targets; do
  fuzzer="$build/fuzz/${name}_fuzzer"
  [ -x "$fuzzer" ] || { echo "fuzz $name: $fuzzer was not built" >&2; exit 1; }
  # The bitmap targets' inputs stand for whole pictures: room for a header
  # and a few rows of the widest picture, or a small picture given whole.
  length=()
  [ "$name" != bmp ] && [ "$name" != zarn ] || length=(-max_len=1048576)
  parallel=()
  [ "$workers" = 1 ] || parallel=(-jobs="$workers" -workers="$workers")
  run="$scratch/$name.run"
  mkdir -p "$scratch/$name" "$run"
  kept_before=$(find "$findings" -name "$name-*" | wc -l)
  # New inputs go to the first directory. Each process of a target that
  # touches the disk makes its own directory inside KISS_FUZZ_SCRATCH, a
  # short relative name from where the fuzzer runs. With -jobs, each worker
  # logs to fuzz-<n>.log there and the main log only tells of the workers.
  # An input is mutated less often the longer it takes to run (such as the
  # large pictures of the bitmap targets), so that the slow few do not take
  # most of the time.
  if (cd "$run" && KISS_FUZZ_SCRATCH="$scratch/$name.work" \
        "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${length[@]}" \
        -entropic_scale_per_exec_time=1 "${parallel[@]}" -dict="$root/fuzz/kiss.dict" -artifact_prefix="$findings/$name-" \
        -print_final_stats=1 "$scratch/$name" "$root/fuzz/corpus/$name" >"$run/main.log" 2>&1)
  then
    runs=$(cat "$run"/*.log |
             awk '/^stat::number_of_executed_units/ { sum += $2; n++ } END { if (n) print sum }')
    echo "fuzz $name: ${runs:-?} executions in ${seconds}s with $workers worker(s), no finding"
  else
    if [ "$(find "$findings" -name "$name-*" | wc -l)" -gt "$kept_before" ]; then
      echo "fuzz $name: FINDING (kept in $findings)"
    else
      echo "fuzz $name: the run failed without keeping an input"
    fi
    tail -n 40 "$run"/*.log
    status=1
  fi
  if [ "$merge" = 1 ] && [ "$status" = 0 ]; then
    # The kept corpus and the new inputs, minimised into a fresh directory
    # that then takes the kept corpus's place. Inputs named seed-* were made
    # by hand to reach a case (such as the largest pictures) and stay.
    fresh="$scratch/$name.merged"
    mkdir -p "$fresh"
    find "$root/fuzz/corpus/$name" -maxdepth 1 -type f -name 'seed-*' -exec cp {} "$fresh/" \;
    (cd "$run" && KISS_FUZZ_SCRATCH="$scratch/$name.work" \
       "$fuzzer" -merge=1 -timeout=10 -rss_limit_mb=2048 "${length[@]}" \
       "$fresh" "$root/fuzz/corpus/$name" "$scratch/$name" >"$run/merge.txt" 2>&1) ||
      { echo "fuzz $name: merge failed"; tail -n 20 "$run/merge.txt"; exit 1; }
    rm -f "$root/fuzz/corpus/$name"/*
    cp "$fresh"/* "$root/fuzz/corpus/$name/"
    echo "fuzz $name: kept corpus merged, $(ls "$fresh" | wc -l) inputs," \
      "$(grep -oE 'cov: [0-9]+' "$run/merge.txt" | tail -n 1)"
  fi
done
exit $status
