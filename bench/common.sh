# shellcheck shell=bash disable=SC2154,SC2034  # bench_ variables set by the sourcing script, results used by it
# The command line, build step and helpers that the benchmark scripts share
# (bench/run.sh, bench/preview_bench.sh). Sourced, not run. Before sourcing,
# a script sets:
#   bench_name       its path for messages, e.g. bench/run.sh
#   bench_programs   the suite's programs it runs, of: zarn tesh quim celtopng
#                    mkdoll
#   bench_helpers    the bench helpers it runs, e.g. bench_run bench_make_inputs
#   bench_usage      its own options for the usage line (may be empty)
# and may set bench_default_runs (else 11), and define bench_option, called with the remaining arguments for an
# option this file does not know: it sets bench_shift to the number of
# arguments it took and returns 0, or returns 1 for an unknown option.
#
# The options every script takes:
#   --quick            small inputs and two runs (what the test suite runs)
#   --runs N           runs per figure (default: 2 with --quick, else 11 or
#                      the script's bench_default_runs)
#   --no-build         build nothing; the programs are given, or found in
#                      $KISS_BUILD_DIR (default build/)
#   --zarn PATH, --tesh PATH, --quim PATH, --celtopng PATH, --mkdoll PATH,
#   --tools DIR
#                      where the programs and the bench helpers are
# Without --no-build the script configures $KISS_BUILD_DIR as scripts/test.sh
# does and builds what it runs, with $KISS_JOBS jobs (default: nproc).
#
# After sourcing: root (the checkout, also the working directory), quick,
# runs, one variable per program holding its absolute path, tools (the
# helpers' directory), work (a scratch directory removed on exit), and the
# peers found: python (the Debian Python), have_pillow, convert and
# have_convert (ImageMagick's), have_optipng, have_pngcheck, have_strace;
# and the helpers below, for the tables and the targets judged.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${KISS_BUILD_DIR:-build}
quick=0
build=1
runs=
tools=
declare -A bench_given=()

bench_usage_line() {
  echo "usage: $bench_name [--quick] [--runs N]${bench_usage:+ $bench_usage} [--no-build --PROGRAM PATH... --tools DIR]" >&2
  echo "       (PROGRAM: $bench_programs)" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  bench_shift=1
  case "$1" in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    --runs)
      [[ "${2-}" =~ ^[1-9][0-9]*$ ]] || bench_usage_line
      runs=$2
      bench_shift=2 ;;
    --tools) [ -n "${2-}" ] || bench_usage_line; tools=$2; bench_shift=2 ;;
    --zarn|--tesh|--quim|--celtopng|--mkdoll)
      [ -n "${2-}" ] || bench_usage_line
      bench_given[${1#--}]=$2
      bench_shift=2 ;;
    *) if ! declare -F bench_option >/dev/null || ! bench_option "$@"; then bench_usage_line; fi ;;
  esac
  shift "$bench_shift"
done
if [ -z "$runs" ]; then
  if [ "$quick" = 1 ]; then runs=2; else runs=${bench_default_runs:-11}; fi
fi

cd "$root" || exit 1
if [ "$build" = 1 ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKISS_WERROR=ON >/dev/null
  # shellcheck disable=SC2086  # the lists are words
  cmake --build "$build_dir" -j"${KISS_JOBS:-$(nproc)}" --target $bench_programs $bench_helpers >/dev/null
fi

fail() { echo "$bench_name: $*" >&2; exit 1; }
abs() { case "$1" in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }

declare -A bench_built=([zarn]=cellconv/zarn [tesh]=inspect/tesh [quim]=palconv/quim [celtopng]=preview/celtopng
                        [mkdoll]=mkdoll/mkdoll)
for program in $bench_programs; do
  path=$(abs "${bench_given[$program]:-$build_dir/${bench_built[$program]}}")
  [ -x "$path" ] || fail "$path is missing"
  printf -v "$program" %s "$path"
done
tools=$(abs "${tools:-$build_dir/bench}")
for helper in $bench_helpers; do
  [ -x "$tools/$helper" ] || fail "$tools/$helper is missing"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Debian Python, which has the Debian packages, whatever python3 comes
# first on the PATH; and ImageMagick's convert by its own path, since a
# convert elsewhere on the PATH may be something else. scripts/setup.sh
# --bench installs them all.
python=/usr/bin/python3
convert=/usr/bin/convert
have_pillow=0
have_convert=0
[ -x "$python" ] && "$python" -c 'import numpy, PIL' >/dev/null 2>&1 && have_pillow=1
[ -x "$convert" ] && "$convert" -version 2>/dev/null | grep -q ImageMagick && have_convert=1
have_optipng=0
have_pngcheck=0
have_strace=0
[ -x /usr/bin/optipng ] && have_optipng=1
[ -x /usr/bin/pngcheck ] && have_pngcheck=1
[ -x /usr/bin/strace ] && /usr/bin/strace -o /dev/null /bin/true 2>/dev/null && have_strace=1

# The first line of a report's heading: the tree, the time and the machine's
# load, since the machine may be shared.
bench_heading() {
  echo "Benchmark of $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo 'an unversioned tree'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), median of $runs runs after one warm-up run, the commands of each table in turn."
}

# Line N of bench_run's output ("MEDIAN MIN MAX PEAK_RSS CPU", one line a
# command), and field N of such a line.
line() { sed -n "$1p" <<<"$2"; }
field() { awk -v n="$2" '{ print $n }' <<<"$1"; }

# The targets judged, one line each: "TARGET|MEASURED|OK", OK 1 (met),
# 0 (not met) or empty (not measured).
verdicts=()
verdict() { verdicts+=("$1|$2|$3"); }
# Prints 1 when the awk condition holds of the variables given as NAME=VALUE,
# else 0.
holds() {
  local condition=$1 pair
  shift
  local args=()
  for pair in "$@"; do args+=(-v "$pair"); done
  awk "${args[@]}" "BEGIN { print ($condition) ? 1 : 0 }"
}
# Prints the targets judged as a table, or, when a file is given, appends
# their lines to it for the script that ran this one.
print_verdicts() {
  local v target measured ok
  [ ${#verdicts[@]} -gt 0 ] || return 0
  if [ -n "${1-}" ]; then
    printf '%s\n' "${verdicts[@]}" >>"$1"
    return 0
  fi
  echo
  if [ "$quick" = 1 ]; then
    echo "Against the targets (from the medians above; a quick run's inputs are smaller than those the targets are set for):"
  else
    echo "Against the targets (from the medians above):"
  fi
  echo
  echo "| target | measured | |"
  echo "|---|---|---|"
  for v in "${verdicts[@]}"; do
    IFS='|' read -r target measured ok <<<"$v"
    case "$ok" in 1) ok=met ;; 0) ok="**not met**" ;; *) ok="not measured" ;; esac
    echo "| $target | $measured | $ok |"
  done
}
