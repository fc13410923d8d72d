#!/usr/bin/env bash
# The suite's main job, shown on the example doll: builds the four programs,
# draws the example pictures into a scratch directory and takes them through
# the suite the way a user would:
#   1. quim /TC on the doll's 16-colour pictures (answers piped in), which
#      writes DOLL.KCF and reports the /Cn option to give zarn;
#   2. zarn /Cn /F on every picture, one cell each, keeping its place;
#   3. quim /TC and zarn /Cn /F on the 256-colour ribbon, with its own palette;
#   4. tesh *.CEL and tesh *.KCF, which must report no warning;
#   5. celtopng: the whole doll, every cell at its offset through its
#      palette, on the terminal and into a PNG that stays in the build
#      directory (demo-doll.png), whose place it gives;
#   6. celtopng on the doll's configuration (examples/demo.cnf): set 0 as a
#      viewer shows it, on the terminal and into demo-doll-set0.png.
# Needs no standard input. Exits non-zero as soon as a step fails.
# KISS_BUILD_DIR chooses the build directory (default build/); KISS_DEMO_KEEP=1
# keeps the scratch directory for a look at the files afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

build=${KISS_BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKISS_WERROR=ON
cmake --build "$build" -j"${KISS_JOBS:-$(nproc)}" --target zarn quim tesh celtopng make_examples mkdoll

zarn="$build/cellconv/zarn"
quim="$build/palconv/quim"
tesh="$build/inspect/tesh"
celtopng="$build/preview/celtopng"
make_examples="$build/examples/make_examples"
for program in "$zarn" "$quim" "$tesh" "$celtopng" "$make_examples"; do
  [ -x "$program" ] || { echo "demo: $program was not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kiss-demo.XXXXXX")
if [ "${KISS_DEMO_KEEP:-0}" = 1 ]; then
  trap 'echo; echo "The files are kept in $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
# The programs take DOS-style names, and a name that begins with / would be
# read as an option, so they run inside the scratch directory on plain names.
cd "$work"
mkdir logs

heading() {
  printf '\n==== %s ====\n' "$*"
}

# run_step LOG PROGRAM ARGS... : runs the program with no standard input,
# shows its output, keeps it in LOG and fails the demo on a non-zero status.
run_step() {
  local log=$1
  shift
  local status=0
  "$@" </dev/null >"$log" 2>&1 || status=$?
  cat "$log"
  echo
  if [ "$status" -ne 0 ]; then
    echo "demo: $(basename "$1") ended with status $status" >&2
    exit 1
  fi
}

# run_quim LOG ANSWERS : runs quim /TC with the answers (one line each) on its
# standard input, shows its output and sets quim_index to the background index
# that it tells the user to give zarn.
run_quim() {
  local log=$1
  shift
  local status=0
  printf '%s\n' "$@" | "$quim" /TC >"$log" 2>&1 || status=$?
  cat "$log"
  echo
  if [ "$status" -ne 0 ]; then
    echo "demo: quim ended with status $status" >&2
    exit 1
  fi
  quim_index=$(sed -n 's/^   Make cells by  ZARN with  \/C\(-\{0,1\}[0-9][0-9]*\) \.$/\1/p' "$log")
  if [ -z "$quim_index" ]; then
    echo "demo: quim did not report the /Cn option for zarn" >&2
    exit 1
  fi
}

# no_warnings LOG : fails the demo when tesh reported anything amiss.
no_warnings() {
  if grep -E 'Abnormal|over standerd|This file is not|ERROR' "$1" >/dev/null; then
    echo "demo: tesh found a fault in a file the converters wrote" >&2
    exit 1
  fi
}

heading "Drawing the example doll into $work"
"$make_examples" .

doll=(body shirt skirt hat)

heading "quim /TC: one palette for the doll (answers: doll, ${doll[*]}, empty line)"
run_quim logs/quim-doll.log doll "${doll[@]}" ""
doll_index=$quim_index
echo "quim says: give zarn /C$doll_index"

for picture in "${doll[@]}"; do
  heading "zarn /C$doll_index /F $picture"
  run_step "logs/zarn-$picture.log" "$zarn" "/C$doll_index" /F "$picture"
done

heading "quim /TC: a palette of its own for the 256-colour ribbon (answers: ribbon, ribbon, empty line)"
run_quim logs/quim-ribbon.log ribbon ribbon ""
ribbon_index=$quim_index
echo "quim says: give zarn /C$ribbon_index"

heading "zarn /C$ribbon_index /F ribbon"
run_step logs/zarn-ribbon.log "$zarn" "/C$ribbon_index" /F ribbon

heading "tesh *.CEL"
run_step logs/tesh-cells.log "$tesh" '*.CEL'
no_warnings logs/tesh-cells.log

heading "tesh *.KCF"
run_step logs/tesh-palettes.log "$tesh" '*.KCF'
no_warnings logs/tesh-palettes.log

# Every picture has its cell, both palettes are there, and no row store is
# left behind by a successful conversion.
for picture in "${doll[@]}" ribbon; do
  [ -s "$picture.CEL" ] || { echo "demo: $picture.CEL is missing" >&2; exit 1; }
done
for palette in DOLL.KCF RIBBON.KCF; do
  [ -s "$palette" ] || { echo "demo: $palette is missing" >&2; exit 1; }
done
if compgen -G '*.TMP' >/dev/null; then
  echo "demo: a row store (.TMP) was left behind" >&2
  exit 1
fi

heading "Files made"
ls -l -- *.bmp *.KCF *.CEL
echo

# The doll as a picture: every cell at the offset /F gave it, each through
# the palette before it, the ribbon last.
drawing=(DOLL.KCF "${doll[@]/%/.CEL}" RIBBON.KCF ribbon.CEL)
heading "celtopng -t ${drawing[*]}"
run_step logs/celtopng-terminal.log "$celtopng" -t "${drawing[@]}"
png="$build/demo-doll.png"
heading "celtopng -z 2 -o $png ${drawing[*]}"
run_step logs/celtopng.log "$celtopng" -z 2 -o "$png" "${drawing[@]}"
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || {
  echo "demo: $png is not a PNG" >&2
  exit 1
}

# The doll as a viewer shows it, from its configuration: each object at its
# place in the set, the first cell of the file in front.
cp "$root/examples/demo.cnf" .
heading "celtopng -t demo.cnf"
run_step logs/celtopng-config-terminal.log "$celtopng" -t demo.cnf
config_png="$build/demo-doll-set0.png"
heading "celtopng -s 0 -z 2 -o $config_png demo.cnf"
run_step logs/celtopng-config.log "$celtopng" -s 0 -z 2 -o "$config_png" demo.cnf
[ "$(head -c 8 "$config_png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || {
  echo "demo: $config_png is not a PNG" >&2
  exit 1
}

echo "Demo complete: 2 palettes and $((${#doll[@]} + 1)) cells, checked by tesh without a warning."
echo "The doll, drawn by celtopng at twice its size: $png"
echo "The doll from its configuration demo.cnf, set 0, at twice its size: $config_png"

# The same doll from an artist's drawing layers, PNGs over a transparent
# background, in one step: mkdoll makes the shared palette, a cell a layer,
# the configuration and a preview; celtopng then draws the configuration it
# wrote, which must give the preview's very bytes.
mkdoll="$build/mkdoll/mkdoll"
mkdir layers
"$make_examples" --layers layers
layers=(layers/body.png layers/shirt.png layers/skirt.png layers/hat.png)
heading "mkdoll -o from-layers ${layers[*]}"
run_step logs/mkdoll.log "$mkdoll" -o from-layers "${layers[@]}"
heading "celtopng -t from-layers/doll.cnf"
run_step logs/celtopng-layers-terminal.log "$celtopng" -t from-layers/doll.cnf
run_step logs/celtopng-layers.log "$celtopng" -o from-layers/drawn.png from-layers/doll.cnf
cmp from-layers/drawn.png from-layers/doll-preview.png || {
  echo "demo: celtopng drew mkdoll's configuration unlike mkdoll's preview" >&2
  exit 1
}
cp from-layers/doll-preview.png "$build/demo-doll-layers.png"
echo "The doll made by mkdoll from its PNG layers: $build/demo-doll-layers.png"
