#!/usr/bin/env bash
# Benchmarks zarn and tesh against the cheapest honest lower bound of their
# work and prints the results as Markdown tables.
#
#   bench/run.sh [--quick] [--runs N]
#
# It builds zarn, tesh and the bench helpers (in $KISS_BUILD_DIR, default
# build/, configured as scripts/test.sh does), makes its inputs in a fresh
# temporary directory that is removed at the end, and quotes the median of
# several runs for every figure, each after one untimed warm-up run; each
# program and its bound run in turn.
# --quick uses small inputs and two runs; CTest runs it once with
# --no-build and the tool paths given (--zarn, --tesh, --tools DIR), only to
# show that the benchmark works. Nothing here asserts a time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KISS_BUILD_DIR:-build}
quick=0
build=1
runs=
zarn=
tesh=
tools=

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    --runs) runs=$2; shift ;;
    --zarn) zarn=$2; shift ;;
    --tesh) tesh=$2; shift ;;
    --tools) tools=$2; shift ;;
    *) echo "usage: bench/run.sh [--quick] [--runs N] [--no-build --zarn PATH --tesh PATH --tools DIR]" >&2
       exit 2 ;;
  esac
  shift
done

cd "$root"
if [ "$build" = 1 ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKISS_WERROR=ON >/dev/null
  cmake --build "$build_dir" -j2 --target zarn tesh bench_make_inputs bench_run bench_bound >/dev/null
fi
abs() { case "$1" in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }
zarn=$(abs "${zarn:-$build_dir/cellconv/zarn}")
tesh=$(abs "${tesh:-$build_dir/inspect/tesh}")
tools=$(abs "${tools:-$build_dir/bench}")
for program in "$zarn" "$tesh" "$tools/bench_make_inputs" "$tools/bench_run" "$tools/bench_bound"; do
  [ -x "$program" ] || { echo "bench/run.sh: $program is missing" >&2; exit 1; }
done

if [ "$quick" = 1 ]; then
  runs=${runs:-2}
  sizes="256x256 512x512"
  counts="100 1000"
else
  runs=${runs:-11}
  sizes="1024x1024 2048x2048 4096x4096 4096x8192 4096x16384"
  counts="100 1000 10000"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

background=7
echo "Benchmark of $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo 'an unversioned tree'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, median of $runs runs after one warm-up run."
echo
echo "ZARN /C$background on a picture whose background surrounds one box (at most 1280 x 1280); bound: reading the picture twice from the page cache."
echo
echo "| depth | picture | pixels | MiB | box | ZARN ms | MiB/s | peak RSS KiB | bound ms | ZARN/bound |"
echo "|---|---|---:|---:|---|---:|---:|---:|---:|---:|"
for depth in 8 4; do
  for size in $sizes; do
    width=${size%x*}
    height=${size#*x}
    dir="$work/z${depth}_$size"
    mkdir "$dir"
    # Command substitutions, unlike process substitutions, stop the script
    # when the helper fails.
    out=$("$tools/bench_make_inputs" picture "$dir/PIC.BMP" "$width" "$height" "$depth" "$background")
    read -r _ _ box_w box_h <<<"$out"
    # The program and its bound run in turn, so that both see the machine
    # in the same state.
    out=$("$tools/bench_run" --runs "$runs" --cwd "$dir" -- "$zarn" "/C$background" PIC \
          --and "$tools/bench_bound" read-twice PIC.BMP)
    { read -r zarn_ms _ _ zarn_rss; read -r bound_ms _ _ _; } <<<"$out"
    # The run must have made the whole cell and removed its row store.
    if [ "$depth" = 8 ]; then row_bytes=$box_w; else row_bytes=$(( (box_w + 1) / 2 )); fi
    want=$(( 32 + row_bytes * box_h ))
    got=$(stat -c %s "$dir/PIC.CEL")
    if [ "$got" != "$want" ] || [ -e "$dir/PIC.TMP" ]; then
      echo "bench/run.sh: zarn made a cell of $got bytes (expected $want) or left its row store" >&2
      exit 1
    fi
    row_stored=$(( (width * depth + 31) / 32 * 4 ))
    awk -v d="$depth" -v s="$size" -v w="$width" -v h="$height" -v rb="$row_stored" \
        -v bw="$box_w" -v bh="$box_h" -v z="$zarn_ms" -v r="$zarn_rss" -v b="$bound_ms" 'BEGIN {
      mib = rb * h / 1048576
      printf "| %d-bit | %s | %d | %.2f | %dx%d | %.1f | %.0f | %d | %.1f | %.2f |\n",
             d, s, w * h, mib, bw, bh, z, mib / (z / 1000), r, b, z / b
    }'
    rm -f "$dir/PIC.BMP" "$dir/PIC.CEL"
  done
done

echo
echo "TESH *.* in a directory of N small cells and palettes (3 in 5 cells of both forms, 2 in 5 palettes); bound: opening every file and reading its first 32 bytes."
echo
tesh_row='BEGIN { printf "| %s | %.1f | %.0f | %.1f | %.2f |\n", label, t, n / (t / 1000), w, t / w }'
echo "| N | TESH ms | files/s | plain walk ms | TESH/walk |"
echo "|---:|---:|---:|---:|---:|"
for count in $counts; do
  dir="$work/t$count"
  mkdir "$dir"
  "$tools/bench_make_inputs" files "$dir" "$count"
  # Every file must get its report, and none a warning.
  report=$(cd "$dir" && "$tesh" '*.*')
  headings=$(grep -c '^\[ ' <<<"$report" || true)
  if [ "$headings" != "$count" ] || grep -q 'Abnormal\|not KiSS\|ERROR' <<<"$report"; then
    echo "bench/run.sh: tesh reported $headings of $count files, or warned" >&2
    exit 1
  fi
  out=$("$tools/bench_run" --runs "$runs" --cwd "$dir" -- "$tesh" '*.*' --and "$tools/bench_bound" walk .)
  { read -r tesh_ms _ _ _; read -r walk_ms _ _ _; } <<<"$out"
  awk -v n="$count" -v label="$count" -v t="$tesh_ms" -v w="$walk_ms" "$tesh_row"
  last=$count
done
# The same largest directory named in the pattern, from its parent: every
# match is then opened through a directory name that the pattern upper-cased.
out=$("$tools/bench_run" --runs "$runs" --cwd "$work" -- "$tesh" "t$last/*.*" --and "$tools/bench_bound" walk "t$last")
{ read -r tesh_ms _ _ _; read -r walk_ms _ _ _; } <<<"$out"
awk -v n="$last" -v label="$last, pattern t$last/*.*" -v t="$tesh_ms" -v w="$walk_ms" "$tesh_row"
