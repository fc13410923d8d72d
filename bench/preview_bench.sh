#!/usr/bin/env bash
# Benchmarks celtopng drawing one 8-bit cell into a PNG, side by side in
# one run with ImageMagick converting the same picture, as an 8-bit BMP, to
# PNG (/usr/bin/convert x.bmp x.png), and prints the figures as a Markdown
# table with the targets: faster than convert, and a peak resident set under
# 4 x the canvas's RGBA bytes.
#
#   bench/preview_bench.sh [--quick] [--runs N] [--no-build --celtopng PATH --zarn PATH --quim PATH --tools DIR]
#
# The cell is the 1280 x 1280 box that zarn /C7 cuts from the benchmark's
# 4096 x 4096 picture (bench_make_inputs), its palette the 24-bit one quim
# /8 /C7 makes of the same picture; the BMP is that cell drawn through that
# palette (every pixel opaque), written here with Python's standard library.
# Both programs' PNGs are checked to hold the same pixels. Medians of
# several runs, each command after one untimed warm-up run, the two in turn
# (bench_run). --quick draws a 320 x 320 cell with two runs, only to show
# that the benchmark works; nothing here asserts a time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KISS_BUILD_DIR:-build}
quick=0
build=1
runs=
celtopng=
zarn=
quim=
tools=
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    --runs) runs=$2; shift ;;
    --celtopng) celtopng=$2; shift ;;
    --zarn) zarn=$2; shift ;;
    --quim) quim=$2; shift ;;
    --tools) tools=$2; shift ;;
    *) echo "usage: bench/preview_bench.sh [--quick] [--runs N] [--no-build --celtopng PATH --zarn PATH --quim PATH --tools DIR]" >&2
       exit 2 ;;
  esac
  shift
done

cd "$root"
if [ "$build" = 1 ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKISS_WERROR=ON >/dev/null
  cmake --build "$build_dir" -j2 --target celtopng zarn quim bench_make_inputs bench_run >/dev/null
fi
abs() { case "$1" in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }
celtopng=$(abs "${celtopng:-$build_dir/preview/celtopng}")
zarn=$(abs "${zarn:-$build_dir/cellconv/zarn}")
quim=$(abs "${quim:-$build_dir/palconv/quim}")
tools=$(abs "${tools:-$build_dir/bench}")
fail() { echo "bench/preview_bench.sh: $*" >&2; exit 1; }
for program in "$celtopng" "$zarn" "$quim" "$tools/bench_make_inputs" "$tools/bench_run"; do
  [ -x "$program" ] || fail "$program is missing"
done
python=/usr/bin/python3
[ -x "$python" ] || fail "$python is missing"
# ImageMagick's convert by its own path: a convert elsewhere on the PATH may
# be something else.
convert=/usr/bin/convert
have_convert=0
[ -x "$convert" ] && "$convert" -version 2>/dev/null | grep -q ImageMagick && have_convert=1

if [ "$quick" = 1 ]; then
  runs=${runs:-2}
  side=1024
else
  runs=${runs:-11}
  side=4096
fi
background=7

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$tools/bench_make_inputs" picture PIC.BMP "$side" "$side" 8 "$background" >/dev/null
"$zarn" "/C$background" PIC >/dev/null || fail "zarn failed"
printf 'PIC\nPIC\n\n' | "$quim" /8 "/C$background" >/dev/null || fail "quim failed"
rm PIC.BMP
read -r width height < <(od -An -tu2 -j8 -N4 PIC.CEL)

# The cell through set 0 of its palette as an 8-bit BMP: 40-byte info header,
# 256-entry colour table (blue, green, red, 0), rows bottom-up padded to 4 bytes.
"$python" - PIC.CEL PIC.KCF SAME.BMP <<'PY'
import struct, sys
cell = open(sys.argv[1], 'rb').read()
palette = open(sys.argv[2], 'rb').read()
assert cell[:5] == b'KiSS\x20' and cell[5] == 8 and palette[:5] == b'KiSS\x10' and palette[5] == 24
width, height = struct.unpack_from('<HH', cell, 8)
colors = struct.unpack_from('<H', palette, 8)[0]
table = b''.join(bytes((palette[32 + 3 * i + 2], palette[32 + 3 * i + 1], palette[32 + 3 * i], 0))
                 for i in range(colors)) + bytes(4 * (256 - colors))
stride = (width + 3) // 4 * 4
rows = b''.join(cell[32 + y * width:32 + (y + 1) * width] + bytes(stride - width)
                for y in reversed(range(height)))
offset = 14 + 40 + len(table)
with open(sys.argv[3], 'wb') as out:
    out.write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset))
    out.write(struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0))
    out.write(table + rows)
PY
# Index 0 is transparent in a cell; the picture must have none, so that both
# programs draw the same opaque pixels.
"$python" -c 'import sys; c = open(sys.argv[1], "rb").read()[32:]; sys.exit(0 if 0 not in c else 1)' PIC.CEL ||
  fail "the cell has transparent pixels"

commands=(-- "$celtopng" -o CEL.png PIC.KCF PIC.CEL)
[ "$have_convert" = 1 ] && commands+=(--and "$convert" SAME.BMP MAGICK.png)
out=$("$tools/bench_run" --runs "$runs" "${commands[@]}")
read -r cel_ms _ _ cel_rss cel_cpu < <(sed -n 1p <<<"$out")

# Both PNGs must hold the pixels of the picture.
[ "$(od -An -tu4 --endian=big -j16 -N8 CEL.png | awk '{print $1 "x" $2}')" = "${width}x$height" ] ||
  fail "celtopng's PNG is not ${width}x$height"
if [ "$have_convert" = 1 ]; then
  read -r magick_ms _ _ magick_rss magick_cpu < <(sed -n 2p <<<"$out")
  differing=$("$convert" CEL.png -alpha off MAGICK.png -alpha off -metric AE -compare -format '%[distortion]' info: 2>&1) || true
  [ "$differing" = 0 ] || fail "the two PNGs differ in $differing pixels"
fi

rgba_kib=$(( width * height * 4 / 1024 ))
echo "Benchmark of $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo 'an unversioned tree'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, median of $runs runs after one warm-up run, the two commands in turn."
echo
echo "celtopng drawing a ${width} x ${height} 8-bit cell through a 24-bit palette into an RGBA PNG; ImageMagick's \`convert x.bmp x.png\` on the same picture as an 8-bit BMP (it may use every core: its CPU time is that of all its threads). The canvas's RGBA bytes: $rgba_kib KiB."
echo
echo "| program | ms | CPU ms | peak RSS KiB | PNG bytes |"
echo "|---|---:|---:|---:|---:|"
printf '| celtopng | %.1f | %.1f | %d | %d |\n' "$cel_ms" "$cel_cpu" "$cel_rss" "$(stat -c %s CEL.png)"
if [ "$have_convert" = 1 ]; then
  printf '| convert | %.1f | %.1f | %d | %d |\n' "$magick_ms" "$magick_cpu" "$magick_rss" "$(stat -c %s MAGICK.png)"
else
  echo "| convert | not installed | | | |"
fi
echo
echo "| Target | Result |"
echo "|---|---|"
if [ "$have_convert" = 1 ]; then
  awk -v c="$cel_ms" -v m="$magick_ms" 'BEGIN {
    printf "| celtopng faster than convert | %s: %.1f ms against %.1f ms (%.2f x) |\n", (c < m ? "met" : "**missed**"), c, m, m / c }'
else
  echo "| celtopng faster than convert | not measured: ImageMagick is not installed |"
fi
awk -v r="$cel_rss" -v b="$rgba_kib" 'BEGIN {
  printf "| peak RSS under 4 x the canvas RGBA bytes (%d KiB) | %s: %d KiB, %.2f x |\n", 4 * b, (r < 4 * b ? "met" : "**missed**"), r, r / b }'
