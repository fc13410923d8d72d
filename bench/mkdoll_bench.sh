#!/usr/bin/env bash
# shellcheck disable=SC2154  # the programs' paths are set by bench/common.sh
# Benchmarks mkdoll's shared palette against pngquant and ImageMagick, and
# prints the results as a Markdown table.
#
#   bench/mkdoll_bench.sh [--quick] [--runs N] [--no-build --mkdoll PATH --tools DIR]
#
# The shared options are described in bench/common.sh. The peers and the
# pictures come from scripts/setup.sh --bench (pngquant, ImageMagick, and
# the GNOME backgrounds, pictures of a Debian package that nobody here
# made). It cuts two stacks of layers of 1024 x 1024 from the backgrounds
# (bench_mkdoll layers: three soft-edged ellipses a layer): "photo", 10
# layers from the photographic and rendered ones, and "drawn", 6 layers from
# the flat-coloured ones and 1 from ImageMagick's built-in logo. Every
# layer's opaque pixels, packed into one picture, are what the peers
# quantise:
#   pngquant --speed 1 --nofs N   (its slowest, best setting, no dithering)
#   pngquant --nofs N             (its default speed)
#   convert -dither None -colors N
# and mkdoll makes the whole doll from the layers (reading, quantising,
# writing every file and the preview) with -c 256 or -c 16 (N = 255 or 15).
# The error is the Oklab distance between each packed pixel and the colour
# it got, its mean and its largest; times are the median wall time of the
# runs (default 5; bench_run, the programs in turn), peak the largest
# resident set. --quick uses 3 layers of 256 x 256 and 2 runs. Nothing here
# asserts a time or an error.
set -euo pipefail

bench_name=bench/mkdoll_bench.sh
bench_programs=mkdoll
bench_helpers="bench_mkdoll bench_run"
bench_usage=
bench_default_runs=5
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

tool="$tools/bench_mkdoll"
timed="$tools/bench_run"
pngquant=$(command -v pngquant) || fail "pngquant is missing (scripts/setup.sh --bench)"
[ "$have_convert" = 1 ] || fail "ImageMagick is missing (scripts/setup.sh --bench)"
backgrounds=/usr/share/backgrounds/gnome
[ -d "$backgrounds" ] || fail "the GNOME backgrounds are missing (scripts/setup.sh --bench)"
export MAGICK_CONFIGURE_PATH="$root/bench/imagemagick"

side=1024
[ "$quick" = 1 ] && side=256

# source NAME: the picture NAME as a PNG of side x side, cut from its middle.
source_png() {
  local out="$work/src/$1.png"
  case "$1" in
    logo) "$convert" logo: -resize "${side}x${side}^" -gravity center -extent "${side}x${side}" -strip "$out" ;;
    *) "$convert" "$backgrounds/$1.webp" -resize "${side}x${side}^" -gravity center -extent "${side}x${side}" \
         -strip "$out" ;;
  esac
  echo "$out"
}

mkdir -p "$work/src"
declare -A stacks
stacks[photo]="wood-d wood-l adwaita-d adwaita-l licorice-d licorice-l vnc-d vnc-l grid-d grid-l"
stacks[drawn]="pixels-d pixels-l truchet-d truchet-l symbolic-d symbolic-l logo"
if [ "$quick" = 1 ]; then
  stacks[photo]="wood-d adwaita-l licorice-d"
  stacks[drawn]="pixels-d truchet-l logo"
fi

echo "mkdoll against pngquant $("$pngquant" --version | cut -d' ' -f1) and ImageMagick $("$convert" -version | sed -n 's/^Version: ImageMagick \([^ ]*\).*/\1/p'), $runs runs each; load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
echo
echo "| stack | layers | opaque pixels | colours | program | mean error | worst error | colours used | ms | peak RSS KiB |"
echo "|---|---:|---:|---:|---|---:|---:|---:|---:|---:|"
for stack in photo drawn; do
  dir="$work/$stack"
  mkdir -p "$dir"
  sources=()
  for name in ${stacks[$stack]}; do sources+=("$(source_png "$name")"); done
  "$tool" layers "$dir" "${sources[@]}"
  layers=("$dir"/[0-9][0-9].png)
  count=${#layers[@]}
  for n in 255 15; do
    c=$((n + 1))
    out="$dir/doll$c"
    mkdir -p "$out"
    # Four lines of "MEDIAN_MS MIN_MS MAX_MS PEAK_RSS_KIB CPU_MS", in order.
    t=($("$timed" --runs "$runs" -- "$mkdoll" -o "$out" -c "$c" "${layers[@]}" \
      --and "$pngquant" --speed 1 --nofs --force --output "$dir/pq1-$n.png" "$n" "$dir/packed.png" \
      --and "$pngquant" --nofs --force --output "$dir/pq-$n.png" "$n" "$dir/packed.png" \
      --and "$convert" "$dir/packed.png" -dither None -colors "$n" "$dir/im-$n.png"))
    row() {
      local program=$1 errors=$2 ms=$3 rss=$4 mean worst used pixels
      read -r mean worst used pixels <<<"$errors"
      echo "| $stack | $count | $pixels | $n | $program | $mean | $worst | $used | $ms | $rss |"
    }
    mine=$("$tool" doll-error "$dir/packed.png" "$out" doll "$count")
    pixels=${mine##* }
    row "mkdoll (whole run)" "$mine" "${t[0]}" "${t[3]}"
    row "pngquant --speed 1" "$("$tool" error "$dir/packed.png" "$dir/pq1-$n.png" "$pixels")" "${t[5]}" "${t[8]}"
    row "pngquant (default speed)" "$("$tool" error "$dir/packed.png" "$dir/pq-$n.png" "$pixels")" "${t[10]}" "${t[13]}"
    row "ImageMagick -colors" "$("$tool" error "$dir/packed.png" "$dir/im-$n.png" "$pixels")" "${t[15]}" "${t[18]}"
  done
  echo "| $stack | | | | layers' RGBA bytes | | | | | $((count * side * side * 4 / 1024)) |"
done
echo
echo "Load average $(cut -d' ' -f1-3 /proc/loadavg) at the end."
