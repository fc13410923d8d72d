#!/usr/bin/env bash
# shellcheck disable=SC2154  # the programs' paths are set by bench/common.sh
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
#     another, with the peak memory of both drawings on the terminal;
#   - a canvas of 16384 x 16384 pixels that two 1 x 1 cells at its far corners
#     make, against zlib level 6 of its rows as celtopng's PNG holds them,
#     with celtopng's peak memory.
# Every PNG written is read back with Pillow and compared with the picture
# (the cell's from the cell and palette, the doll's from bench/make_doll.py),
# and checked with pngcheck where installed.
#
#   bench/preview_bench.sh [--quick] [--runs N] [--no-heading] [--verdicts FILE] [--no-build ...]
#
# The shared options are described in bench/common.sh. Medians of several
# runs, each command after one untimed warm-up run, the commands of a case in
# turn (bench_run). --quick draws a 320 x 320 cell and a canvas of 512 x 512
# with two runs, only to show that the benchmark works; nothing here asserts
# a time. bench/run.sh runs this script as its table "preview", with
# --no-heading (it printed its own) and --verdicts FILE (the targets judged
# are appended to FILE for its table of targets instead of printed here).
set -euo pipefail

heading=1
verdicts_file=
bench_option() {
  case "$1" in
    --no-heading) heading=0 ;;
    --verdicts) [ -n "${2-}" ] || return 1; verdicts_file=$2; bench_shift=2 ;;
    *) return 1 ;;
  esac
}
bench_name=bench/preview_bench.sh
bench_programs="celtopng zarn quim"
bench_helpers="bench_make_inputs bench_run bench_deflate"
bench_usage="[--no-heading] [--verdicts FILE]"
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
[ "$have_pillow" = 1 ] || fail "Pillow and numpy are missing (scripts/setup.sh --bench)"

if [ "$quick" = 1 ]; then
  side=1024
  half=256
else
  side=4096
  half=8192
fi
background=7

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
# ${prefix}_ms, _cpu, _rss, _bytes (celtopng), _zlib_ms, _zlib_cpu, _zlib_bytes,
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
  printf -v "${prefix}_zlib_cpu" %s "$cpu"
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
  if [ "$have_optipng" = 1 ]; then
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
read -r cat_ms _ _ cat_rss cat_cpu < <(sed -n 2p <<<"$out")
read -r _ _ _ term_doll_rss _ < <(sed -n 3p <<<"$out")
cmp -s cell/T.txt cell/T1.txt || fail "celtopng -t gave two different drawings"
term_bytes=$(stat -c %s cell/T.txt)

# The canvas: two 1 x 1 cells at (-HALF, -HALF) and (HALF - 1, HALF - 1),
# one pixel of index 1 and one of index 2 of a 16-colour palette, make a
# picture of 2 HALF x 2 HALF pixels, all others transparent. Its rows as
# celtopng's PNG holds them (inflated from the PNG) are what zlib compresses.
mkdir canvas
"$python" - canvas "$half" <<'PY'
import struct, sys
out, half = sys.argv[1] + '/', int(sys.argv[2])
for name, x, y, index in (('A.CEL', -half, -half, 1), ('B.CEL', half - 1, half - 1, 2)):
    open(out + name, 'wb').write(b'KiSS\x20\x08\0\0' + struct.pack('<HHhh', 1, 1, x, y) + bytes(16) + bytes((index,)))
open(out + 'P.KCF', 'wb').write(b'KiSS\x10\x18\0\0' + struct.pack('<HH', 16, 1) + bytes(20) +
                                bytes(v for i in range(16) for v in (16 * i, 255 - 16 * i, 8 * i)))
PY
"$celtopng" -o CEL.png canvas/P.KCF canvas/A.CEL canvas/B.CEL || fail "celtopng failed on the canvas"
mv CEL.png canvas/
"$python" - canvas/CEL.png canvas/ROWS <<'PY'
import struct, sys, zlib
png = open(sys.argv[1], 'rb').read()
inflate = zlib.decompressobj()
with open(sys.argv[2], 'wb') as rows:
    at = 8
    while at < len(png):
        length, kind = struct.unpack_from('>I4s', png, at)
        if kind == b'IDAT':
            rows.write(inflate.decompress(png[at + 8:at + 8 + length]))
        at += 12 + length
    rows.write(inflate.flush())
PY
out=$("$tools/bench_run" --runs "$runs" --cwd canvas -- "$celtopng" -o CEL.png P.KCF A.CEL B.CEL \
      --and "$tools/bench_deflate" 6 ROWS)
read -r canvas_ms _ _ canvas_rss canvas_cpu < <(sed -n 1p <<<"$out")
read -r canvas_zlib_ms _ _ canvas_zlib_rss canvas_zlib_cpu < <(sed -n 2p <<<"$out")
canvas_bytes=$(stat -c %s canvas/CEL.png)
canvas_zlib_bytes=$("$tools/bench_deflate" 6 canvas/ROWS)
canvas_rows_bytes=$(stat -c %s canvas/ROWS)
rm canvas/ROWS

# Every PNG written holds the picture, read back with Pillow; ImageMagick's
# too, opaque as its BMP; the canvas's two pixels where the cells put them,
# every other pixel transparent.
"$python" - "$half" <<'PY' || fail "a PNG does not hold its picture"
import os, sys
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
half = int(sys.argv[1])
Image.MAX_IMAGE_PIXELS = None
png = Image.open('canvas/CEL.png')
assert png.size == (2 * half, 2 * half) and png.mode == 'P', (png.size, png.mode)
indices = np.asarray(png)
# Each index's colour: the palette's, with the alpha of the transparency table.
palette = np.array(png.getpalette(), np.uint8).reshape(-1, 3)
transparency = png.info.get('transparency', b'')
if isinstance(transparency, int):  # a single transparent index
    transparency = bytes(255 if i != transparency else 0 for i in range(transparency + 1))
def color(index):
    return tuple(int(v) for v in palette[index]) + (transparency[index] if index < len(transparency) else 255,)
first, last, clear = indices[0, 0], indices[-1, -1], indices[0, 1]
assert color(first) == (16, 239, 8, 255) and color(last) == (32, 223, 16, 255), (color(first), color(last))
assert color(clear)[3] == 0 and np.count_nonzero(indices != clear) == 2, 'the canvas has other pixels'
PY
pngcheck_result="not installed"
if [ "$have_pngcheck" = 1 ]; then
  /usr/bin/pngcheck -q cell/CEL.png doll/CEL.png doll4/CEL.png canvas/CEL.png >/dev/null ||
    fail "pngcheck finds fault with a PNG"
  pngcheck_result="no fault in the four"
fi

read -r width height < <(od -An -tu2 -j8 -N4 cell/PIC.CEL)
read -r doll_width doll_height < <("$python" -c 'from PIL import Image; print(*Image.open("doll/CEL.png").size)')
rgba_kib=$(( width * height * 4 / 1024 ))
if [ "$heading" = 1 ]; then
  bench_heading
  echo
fi
echo "celtopng drawing a ${width} x ${height} 8-bit cell through a 24-bit palette (opaque, an indexed PNG); a ${doll_width} x ${doll_height} doll of 40 cells through one palette with -b (an indexed PNG), and through four palettes, transparent around (258 colours: an RGBA PNG); a canvas of $((2 * half)) x $((2 * half)) pixels that two 1 x 1 cells at its far corners make (an indexed PNG). zlib: \`bench_deflate 6\`, level 6 over the same picture's rows as the PNG holds them (palette indices, or RGBA), each after filter byte 0 (the canvas's: $canvas_rows_bytes bytes). convert: ImageMagick's \`convert x.bmp x.png\` on the same picture as an 8-bit BMP (it may use every core: its CPU time is that of all its threads). optipng: \`optipng -o2\` of celtopng's PNG. pngcheck: $pngcheck_result."
echo
echo "| case | program | ms | CPU ms | peak RSS KiB | bytes |"
echo "|---|---|---:|---:|---:|---:|"
for c in cell doll rgba; do
  eval "ms=\$${c}_ms cpu=\$${c}_cpu rss=\$${c}_rss bytes=\$${c}_bytes zms=\$${c}_zlib_ms zcpu=\$${c}_zlib_cpu"
  eval "zbytes=\$${c}_zlib_bytes"
  eval "mms=\$${c}_magick_ms obytes=\$${c}_optipng_bytes"
  printf '| %s | celtopng | %.1f | %.1f | %d | %d |\n' "$c" "$ms" "$cpu" "$rss" "$bytes"
  printf '| %s | zlib level 6 | %.1f | %.1f | | %d |\n' "$c" "$zms" "$zcpu" "$zbytes"
  if [ -n "$mms" ]; then
    eval "mcpu=\$${c}_magick_cpu mrss=\$${c}_magick_rss mbytes=\$${c}_magick_bytes"
    printf '| %s | convert | %.1f | %.1f | %d | %d |\n' "$c" "$mms" "$mcpu" "$mrss" "$mbytes"
  fi
  [ -n "$obytes" ] && printf '| %s | optipng -o2 (size only) | | | | %d |\n' "$c" "$obytes"
done
printf '| cell | celtopng -t > file | %.1f | %.1f | %d | %d |\n' "$term_ms" "$term_cpu" "$term_rss" "$term_bytes"
printf '| cell | cat of that > file | %.1f | %.1f | %d | %d |\n' "$cat_ms" "$cat_cpu" "$cat_rss" "$term_bytes"
printf '| canvas | celtopng | %.1f | %.1f | %d | %d |\n' "$canvas_ms" "$canvas_cpu" "$canvas_rss" "$canvas_bytes"
printf '| canvas | zlib level 6 | %.1f | %.1f | %d | %d |\n' "$canvas_zlib_ms" "$canvas_zlib_cpu" "$canvas_zlib_rss" \
  "$canvas_zlib_bytes"

# The targets. ratio A B: A / B to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for c in cell doll; do
  eval "ms=\$${c}_ms zms=\$${c}_zlib_ms bytes=\$${c}_bytes obytes=\$${c}_optipng_bytes mms=\$${c}_magick_ms"
  r=$(ratio "$ms" "$zms")
  verdict "$c: celtopng <= 1.5x zlib level 6 of its index rows" "$(printf '%.1f ms against %.1f ms (%sx)' "$ms" "$zms" "$r")" \
    "$(holds 'r <= 1.5' r="$r")"
  if [ -n "$obytes" ]; then
    r=$(ratio "$bytes" "$obytes")
    verdict "$c: PNG <= 1.2x optipng -o2's" "$bytes bytes against $obytes (${r}x)" "$(holds 'r <= 1.2' r="$r")"
  else
    verdict "$c: PNG <= 1.2x optipng -o2's" "optipng not installed" ""
  fi
  if [ -n "$mms" ]; then
    r=$(ratio "$mms" "$ms")
    verdict "$c: celtopng >= 5x faster than convert" "$(printf '%.1f ms against %.1f ms (%sx)' "$ms" "$mms" "$r")" \
      "$(holds 'r >= 5' r="$r")"
  else
    verdict "$c: celtopng >= 5x faster than convert" "ImageMagick not installed" ""
  fi
done
r=$(ratio "$rgba_ms" "$rgba_zlib_ms")
verdict "rgba: celtopng <= 1.5x zlib level 6 of its rows" \
  "$(printf '%.1f ms against %.1f ms (%sx)' "$rgba_ms" "$rgba_zlib_ms" "$r")" "$(holds 'r <= 1.5' r="$r")"
r=$(ratio "$term_ms" "$cat_ms")
verdict "celtopng -t into a file <= 3x cat of its output" \
  "$(printf '%.1f ms against %.1f ms (%sx), %d bytes' "$term_ms" "$cat_ms" "$r" "$term_bytes")" "$(holds 'r <= 3' r="$r")"
verdict "celtopng -t: peak RSS under 16 MiB" \
  "$term_rss KiB on the ${width} x ${height} cell, $term_doll_rss KiB on the ${doll_width} x ${doll_height} doll" \
  "$(holds 'a < 16384 && b < 16384' a="$term_rss" b="$term_doll_rss")"
verdict "cell: peak RSS under 4x the canvas's RGBA bytes ($(( 4 * rgba_kib )) KiB)" \
  "$(printf '%d KiB, %sx' "$cell_rss" "$(ratio "$cell_rss" "$rgba_kib")")" "$(holds 'r < 4 * b' r="$cell_rss" b="$rgba_kib")"
verdict "canvas of $((2 * half)) x $((2 * half)): celtopng's peak RSS under 64 MiB" "$canvas_rss KiB" \
  "$(holds 'r < 65536' r="$canvas_rss")"
r=$(ratio "$canvas_ms" "$canvas_zlib_ms")
verdict "canvas of $((2 * half)) x $((2 * half)): celtopng <= 2x zlib level 6 of its rows" \
  "$(printf '%.1f ms against %.1f ms (%sx)' "$canvas_ms" "$canvas_zlib_ms" "$r")" "$(holds 'r <= 2' r="$r")"
print_verdicts "$verdicts_file"
