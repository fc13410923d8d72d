#!/usr/bin/env bash
# Benchmarks celtopng's PNG writer and terminal drawing side by side in one
# run with their bounds and peers, and prints the figures as Markdown tables
# with the targets:
#   - the 1280 x 1280 cell that zarn /C7 cuts from the benchmark's 4096 x 4096
#     picture (bench_make_inputs), through the 24-bit palette quim /8 /C7
#     makes of it, every pixel opaque; and a doll of 40 cells through one
#     palette (bench/make_doll.py) drawn with -b: both within 256 colours.
#     Each against zlib level 6 compressing the same picture's index rows
#     (bench_deflate), against the size optipng -o2 makes of celtopng's PNG,
#     and against ImageMagick converting the same picture, as an 8-bit BMP,
#     to PNG (/usr/bin/convert x.bmp x.png);
#   - the doll through four palettes (258 colours, transparent around), an
#     RGBA PNG, against zlib level 6 of its rows as the PNG holds them;
#   - celtopng -t of the cell into a file against cat of that output into
#     another, with the peak memory of both drawings on the terminal.
# Every PNG written is read back with Pillow and compared with the picture
# (the cell's from the cell and palette, the doll's from bench/make_doll.py),
# and checked with pngcheck where installed.
#
#   bench/preview_bench.sh [--quick] [--runs N] [--no-build --celtopng PATH --zarn PATH --quim PATH --tools DIR]
#
# Medians of several runs, each command after one untimed warm-up run, the
# commands of a case in turn (bench_run). --quick draws a 320 x 320 cell
# with two runs, only to show that the benchmark works; nothing here asserts
# a time.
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
  cmake --build "$build_dir" -j2 --target celtopng zarn quim bench_make_inputs bench_run bench_deflate >/dev/null
fi
abs() { case "$1" in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }
celtopng=$(abs "${celtopng:-$build_dir/preview/celtopng}")
zarn=$(abs "${zarn:-$build_dir/cellconv/zarn}")
quim=$(abs "${quim:-$build_dir/palconv/quim}")
tools=$(abs "${tools:-$build_dir/bench}")
fail() { echo "bench/preview_bench.sh: $*" >&2; exit 1; }
for program in "$celtopng" "$zarn" "$quim" "$tools/bench_make_inputs" "$tools/bench_run" "$tools/bench_deflate"; do
  [ -x "$program" ] || fail "$program is missing"
done
python=/usr/bin/python3
[ -x "$python" ] || fail "$python is missing"
"$python" -c 'import PIL, numpy' 2>/dev/null || fail "Pillow and numpy are missing (scripts/setup.sh --bench)"
have() { [ -x "/usr/bin/$1" ]; }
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
# 256-entry colour table (blue, green, red, 0), rows bottom-up padded to 4
# bytes; its pixels as RGBA, and its index rows each after filter byte 0.
mkdir cell doll doll4
"$python" - PIC.CEL PIC.KCF cell <<'PY'
import struct, sys
cell = open(sys.argv[1], 'rb').read()
palette = open(sys.argv[2], 'rb').read()
out = sys.argv[3] + '/'
assert cell[:5] == b'KiSS\x20' and cell[5] == 8 and palette[:5] == b'KiSS\x10' and palette[5] == 24
width, height = struct.unpack_from('<HH', cell, 8)
colors = struct.unpack_from('<H', palette, 8)[0]
# Index 0 is transparent in a cell; the picture must have none, so that both
# programs draw the same opaque pixels.
assert 0 not in cell[32:], 'the cell has transparent pixels'
rgb = [palette[32 + 3 * i:35 + 3 * i] for i in range(colors)]
table = b''.join(bytes((c[2], c[1], c[0], 0)) for c in rgb) + bytes(4 * (256 - colors))
stride = (width + 3) // 4 * 4
rows = [cell[32 + y * width:32 + (y + 1) * width] for y in range(height)]
bmp = b''.join(row + bytes(stride - width) for row in reversed(rows))
offset = 14 + 40 + len(table)
with open(out + 'SAME.BMP', 'wb') as f:
    f.write(b'BM' + struct.pack('<IHHI', offset + len(bmp), 0, 0, offset))
    f.write(struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(bmp), 2835, 2835, 256, 0))
    f.write(table + bmp)
open(out + 'ROWS', 'wb').write(b''.join(b'\0' + row for row in rows))
lut = [c + b'\xff' for c in rgb] + [b'\0\0\0\0'] * (256 - colors)
open(out + 'EXPECTED.rgba', 'wb').write(b''.join(lut[i] for i in cell[32:]))
PY
mv PIC.CEL PIC.KCF cell/
doll_background=102030
doll=$("$python" "$root/bench/make_doll.py" doll 1 "$doll_background")
doll4=$("$python" "$root/bench/make_doll.py" doll4 4)

# One case: celtopng drawing FILES in DIR into DIR/CEL.png, in turn with
# zlib level 6 compressing DIR/ROWS and, where there is a BMP and
# ImageMagick, convert making DIR/MAGICK.png of it. Sets the variables
# ${prefix}_ms, _cpu, _rss, _bytes (celtopng), _zlib_ms, _zlib_bytes,
# _magick_ms, _magick_cpu, _magick_rss, _magick_bytes.
run_case() {
  local prefix=$1 dir=$2
  shift 2
  local commands=(-- "$celtopng" -o CEL.png "$@" --and "$tools/bench_deflate" 6 ROWS)
  local magick=0
  if [ -f "$dir/SAME.BMP" ] && [ "$have_convert" = 1 ]; then
    magick=1
    commands+=(--and "$convert" SAME.BMP MAGICK.png)
  fi
  local out
  out=$("$tools/bench_run" --runs "$runs" --cwd "$dir" "${commands[@]}") || fail "$prefix: a command failed"
  local ms cpu rss
  read -r ms _ _ rss cpu < <(sed -n 1p <<<"$out")
  printf -v "${prefix}_ms" %s "$ms"
  printf -v "${prefix}_cpu" %s "$cpu"
  printf -v "${prefix}_rss" %s "$rss"
  printf -v "${prefix}_bytes" %s "$(stat -c %s "$dir/CEL.png")"
  read -r ms _ _ rss cpu < <(sed -n 2p <<<"$out")
  printf -v "${prefix}_zlib_ms" %s "$ms"
  printf -v "${prefix}_zlib_bytes" %s "$("$tools/bench_deflate" 6 "$dir/ROWS")"
  printf -v "${prefix}_magick_ms" %s ""
  if [ "$magick" = 1 ]; then
    read -r ms _ _ rss cpu < <(sed -n 3p <<<"$out")
    printf -v "${prefix}_magick_ms" %s "$ms"
    printf -v "${prefix}_magick_cpu" %s "$cpu"
    printf -v "${prefix}_magick_rss" %s "$rss"
    printf -v "${prefix}_magick_bytes" %s "$(stat -c %s "$dir/MAGICK.png")"
  fi
  printf -v "${prefix}_optipng_bytes" %s ""
  if have optipng; then
    /usr/bin/optipng -quiet -o2 -out "$dir/OPTI.png" "$dir/CEL.png" || fail "$prefix: optipng failed"
    printf -v "${prefix}_optipng_bytes" %s "$(stat -c %s "$dir/OPTI.png")"
  fi
}

run_case cell cell PIC.KCF PIC.CEL
# shellcheck disable=SC2086  # the doll's file names, one word each
run_case doll doll -b "$doll_background" $doll
# shellcheck disable=SC2086
run_case rgba doll4 $doll4

# celtopng -t into a file, and cat of that output into another; the doll's
# drawing for its peak memory on a smaller picture.
"$celtopng" -t cell/PIC.KCF cell/PIC.CEL >cell/T.txt || fail "celtopng -t failed"
out=$("$tools/bench_run" --runs "$runs" --cwd cell -- /bin/sh -c "exec '$celtopng' -t PIC.KCF PIC.CEL >T1.txt" \
  --and /bin/sh -c 'exec cat T.txt >T2.txt' --and /bin/sh -c "cd ../doll && exec '$celtopng' -t $doll >T.txt")
read -r term_ms _ _ term_rss term_cpu < <(sed -n 1p <<<"$out")
read -r cat_ms _ _ cat_rss _ < <(sed -n 2p <<<"$out")
read -r _ _ _ term_doll_rss _ < <(sed -n 3p <<<"$out")
cmp -s cell/T.txt cell/T1.txt || fail "celtopng -t gave two different drawings"
term_bytes=$(stat -c %s cell/T.txt)

# Every PNG written holds the picture, read back with Pillow; ImageMagick's
# too, opaque as its BMP.
"$python" - <<'PY' || fail "a PNG does not hold its picture"
import os
import numpy as np
from PIL import Image
for directory in ('cell', 'doll', 'doll4'):
    png = Image.open(directory + '/CEL.png')
    png.load()
    width, height = png.size
    expected = np.fromfile(directory + '/EXPECTED.rgba', np.uint8).reshape(height, width, 4)
    for name in ('CEL.png', 'OPTI.png', 'MAGICK.png'):
        if not os.path.exists(directory + '/' + name):
            continue
        got = np.asarray(Image.open(directory + '/' + name).convert('RGBA'))
        if name == 'MAGICK.png':
            got, want = got[:, :, :3], expected[:, :, :3]
        else:
            want = expected
        assert got.shape == want.shape and (got == want).all(), directory + '/' + name
PY
pngcheck_result="not installed"
if have pngcheck; then
  /usr/bin/pngcheck -q cell/CEL.png doll/CEL.png doll4/CEL.png >/dev/null || fail "pngcheck finds fault with a PNG"
  pngcheck_result="no fault in the three"
fi

read -r width height < <(od -An -tu2 -j8 -N4 cell/PIC.CEL)
read -r doll_width doll_height < <("$python" -c 'from PIL import Image; print(*Image.open("doll/CEL.png").size)')
rgba_kib=$(( width * height * 4 / 1024 ))
echo "Benchmark of $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo 'an unversioned tree'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), median of $runs runs after one warm-up run, the commands of each case in turn."
echo
echo "celtopng drawing a ${width} x ${height} 8-bit cell through a 24-bit palette (opaque, an indexed PNG); a ${doll_width} x ${doll_height} doll of 40 cells through one palette with -b (an indexed PNG), and through four palettes, transparent around (258 colours: an RGBA PNG). zlib: \`bench_deflate 6\`, level 6 over the same picture's rows as the PNG holds them (palette indices, or RGBA), each after filter byte 0. convert: ImageMagick's \`convert x.bmp x.png\` on the same picture as an 8-bit BMP (it may use every core: its CPU time is that of all its threads). optipng: \`optipng -o2\` of celtopng's PNG. pngcheck: $pngcheck_result."
echo
echo "| case | program | ms | CPU ms | peak RSS KiB | bytes |"
echo "|---|---|---:|---:|---:|---:|"
for c in cell doll rgba; do
  eval "ms=\$${c}_ms cpu=\$${c}_cpu rss=\$${c}_rss bytes=\$${c}_bytes zms=\$${c}_zlib_ms zbytes=\$${c}_zlib_bytes"
  eval "mms=\$${c}_magick_ms obytes=\$${c}_optipng_bytes"
  printf '| %s | celtopng | %.1f | %.1f | %d | %d |\n' "$c" "$ms" "$cpu" "$rss" "$bytes"
  printf '| %s | zlib level 6 | %.1f | | | %d |\n' "$c" "$zms" "$zbytes"
  if [ -n "$mms" ]; then
    eval "mcpu=\$${c}_magick_cpu mrss=\$${c}_magick_rss mbytes=\$${c}_magick_bytes"
    printf '| %s | convert | %.1f | %.1f | %d | %d |\n' "$c" "$mms" "$mcpu" "$mrss" "$mbytes"
  fi
  [ -n "$obytes" ] && printf '| %s | optipng -o2 (size only) | | | | %d |\n' "$c" "$obytes"
done
printf '| cell | celtopng -t > file | %.1f | %.1f | %d | %d |\n' "$term_ms" "$term_cpu" "$term_rss" "$term_bytes"
printf '| cell | cat of that > file | %.1f | | %d | %d |\n' "$cat_ms" "$cat_rss" "$term_bytes"
echo
echo "| Target | Result |"
echo "|---|---|"
target() {  # NAME VALUE BOUND DETAIL: met when VALUE <= BOUND
  awk -v n="$1" -v v="$2" -v b="$3" -v d="$4" 'BEGIN { printf "| %s | %s: %s |\n", n, (v <= b ? "met" : "**missed**"), d }'
}
for c in cell doll; do
  eval "ms=\$${c}_ms zms=\$${c}_zlib_ms bytes=\$${c}_bytes obytes=\$${c}_optipng_bytes mms=\$${c}_magick_ms"
  target "$c: celtopng <= 1.5 x zlib level 6 of its index rows" "$(awk -v a="$ms" -v b="$zms" 'BEGIN{print a/b}')" 1.5 \
    "$(awk -v a="$ms" -v b="$zms" 'BEGIN{printf "%.1f ms against %.1f ms (%.2f x)", a, b, a/b}')"
  if [ -n "$obytes" ]; then
    target "$c: PNG <= 1.2 x optipng -o2's" "$(awk -v a="$bytes" -v b="$obytes" 'BEGIN{print a/b}')" 1.2 \
      "$(awk -v a="$bytes" -v b="$obytes" 'BEGIN{printf "%d bytes against %d (%.2f x)", a, b, a/b}')"
  else
    echo "| $c: PNG <= 1.2 x optipng -o2's | not measured: optipng is not installed |"
  fi
  if [ -n "$mms" ]; then
    target "$c: celtopng >= 5 x faster than convert" "$(awk -v a="$ms" -v b="$mms" 'BEGIN{print 5*a/b}')" 1 \
      "$(awk -v a="$ms" -v b="$mms" 'BEGIN{printf "%.1f ms against %.1f ms (%.1f x)", a, b, b/a}')"
  else
    echo "| $c: celtopng >= 5 x faster than convert | not measured: ImageMagick is not installed |"
  fi
done
target "rgba: celtopng <= 1.5 x zlib level 6 of its rows" "$(awk -v a="$rgba_ms" -v b="$rgba_zlib_ms" 'BEGIN{print a/b}')" 1.5 \
  "$(awk -v a="$rgba_ms" -v b="$rgba_zlib_ms" 'BEGIN{printf "%.1f ms against %.1f ms (%.2f x)", a, b, a/b}')"
target "celtopng -t into a file <= 3 x cat of its output" "$(awk -v a="$term_ms" -v b="$cat_ms" 'BEGIN{print a/b}')" 3 \
  "$(awk -v a="$term_ms" -v b="$cat_ms" 'BEGIN{printf "%.1f ms against %.1f ms (%.2f x), %d bytes", a, b, a/b, '"$term_bytes"'}')"
target "celtopng -t: peak RSS under 16 MiB" "$term_rss" 16383 \
  "$term_rss KiB on the ${width} x ${height} cell, $term_doll_rss KiB on the ${doll_width} x ${doll_height} doll"
target "peak RSS under 4 x the canvas RGBA bytes ($(( 4 * rgba_kib )) KiB)" "$cell_rss" "$(( 4 * rgba_kib - 1 ))" \
  "$(awk -v r="$cell_rss" -v b="$rgba_kib" 'BEGIN{printf "%d KiB, %.2f x", r, r / b}')"
