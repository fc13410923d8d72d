#!/usr/bin/env bash
# Benchmarks zarn and tesh against the cheapest honest lower bounds of their
# work, and zarn against two other ways of doing its job, and prints the
# results as Markdown tables with the targets they are held to.
#
#   bench/run.sh [--quick] [--runs N] [--blocks] [--tables LIST]
#
# It builds zarn, tesh and the bench helpers (in $KISS_BUILD_DIR, default
# build/, configured as scripts/test.sh does), makes its inputs in a fresh
# temporary directory that is removed at the end, and quotes the median of
# several runs for every figure, each after one untimed warm-up run. The
# programs compared in a table run in turn, run after run, so that a machine
# that slows down for a while slows all of them alike.
#
# The peers, where installed (scripts/setup.sh --bench installs them): a
# Pillow + numpy script that finds the box and writes the crop
# (bench/pillow_crop.py), and ImageMagick's /usr/bin/convert PIC.BMP -trim
# +repage OUT.BMP, with resource limits that let it hold every picture in
# memory (bench/imagemagick/policy.xml). Without them their columns say "not
# installed".
#
# --quick uses small inputs and two runs; CTest runs it once with
# --no-build and the tool paths given (--zarn, --tesh, --tools DIR), only to
# show that every program runs and gives the right output. Nothing here
# asserts a time.
# --tables LIST runs only the tables named in the comma-separated LIST
# (zarn, doll, tesh; the zarn table brings its peers' table with it), and
# judges only their targets.
# --blocks times the two file bounds with blocks of 64 KiB to 1 MiB on the
# largest picture of each depth instead, to choose the bounds' block size.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KISS_BUILD_DIR:-build}
quick=0
build=1
blocks=0
runs=
tables=zarn,doll,tesh
zarn=
tesh=
tools=

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    --blocks) blocks=1 ;;
    --runs) runs=$2; shift ;;
    --tables) tables=$2; shift ;;
    --zarn) zarn=$2; shift ;;
    --tesh) tesh=$2; shift ;;
    --tools) tools=$2; shift ;;
    *) echo "usage: bench/run.sh [--quick] [--runs N] [--blocks] [--tables zarn,doll,tesh] [--no-build --zarn PATH --tesh PATH --tools DIR]" >&2
       exit 2 ;;
  esac
  shift
done

want() { case ",$tables," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }
for table in ${tables//,/ }; do
  case "$table" in zarn|doll|tesh) ;; *) echo "bench/run.sh: no table named $table" >&2; exit 2 ;; esac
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

# The Debian Python, which has the Debian packages, whatever python3 comes
# first on the PATH; and ImageMagick's convert by its own path, since a
# convert elsewhere on the PATH may be something else.
python=/usr/bin/python3
convert=/usr/bin/convert
have_pillow=0
have_convert=0
[ -x "$python" ] && "$python" -c 'import numpy, PIL' >/dev/null 2>&1 && have_pillow=1
[ -x "$convert" ] && "$convert" -version 2>/dev/null | grep -q ImageMagick && have_convert=1
pillow_cmd=("$python" "$root/bench/pillow_crop.py" PIC.BMP PILLOW.BMP)
convert_cmd=(/usr/bin/env "MAGICK_CONFIGURE_PATH=$root/bench/imagemagick" "$convert" PIC.BMP -trim +repage MAGICK.BMP)

if [ "$quick" = 1 ]; then
  runs=${runs:-2}
  sizes8="256x256 512x512"
  sizes4=$sizes8
  counts="100 1000"
  doll=4
else
  runs=${runs:-11}
  sizes8="1024x1024 2048x2048 4096x4096 4096x8192 4096x16384"
  # A BMP higher than 32767 rows cannot be converted, so the 4-bit picture
  # of (nearly) 64 MiB is one row short of it.
  sizes4="$sizes8 4096x32767"
  counts="100 1000 10000 100000"
  doll=40
fi
# The largest picture of each depth.
largest8=${sizes8##* }
largest4=${sizes4##* }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "bench/run.sh: $*" >&2; exit 1; }
# The first line of bench_run's output for each command, as "MEDIAN MIN MAX
# PEAK_RSS CPU", one line each.
line() { sed -n "$1p" <<<"$2"; }
field() { awk -v n="$2" '{ print $n }' <<<"$1"; }
# Width and height of a BMP from its info header.
bmp_size() { od -An -t d4 -j18 -N8 "$1" | awk '{ print $1 "x" ($2 < 0 ? -$2 : $2) }'; }

background=7

if [ "$blocks" = 1 ]; then
  block_sizes="65536 131072 262144 524288 1048576"
  echo "Block sizes of the file bounds, median of $runs runs after one warm-up run, all sizes in turn."
  echo
  header="| picture | bound |"
  rule="|---|---|"
  for b in $block_sizes; do
    header+=" $((b / 1024)) KiB ms |"
    rule+="---:|"
  done
  echo "$header"
  echo "$rule"
  for depth in 8 4; do
    dir="$work/b$depth"
    mkdir "$dir"
    if [ "$depth" = 8 ]; then largest=$largest8; else largest=$largest4; fi
    read -r _ _ box_w box_h <<<"$("$tools/bench_make_inputs" picture "$dir/PIC.BMP" "${largest%x*}" "${largest#*x}" "$depth" "$background")"
    if [ "$depth" = 8 ]; then row_bytes=$box_w; else row_bytes=$(( (box_w + 1) / 2 )); fi
    for bound in read-twice whole-job; do
      args=()
      [ "$bound" = whole-job ] && args=("$((box_w * box_h))" "$((32 + row_bytes * box_h))")
      commands=()
      for b in $block_sizes; do
        [ ${#commands[@]} -gt 0 ] && commands+=(--and)
        commands+=("$tools/bench_bound" --block "$b" "$bound" PIC.BMP "${args[@]}")
      done
      out=$("$tools/bench_run" --runs "$runs" --cwd "$dir" -- "${commands[@]}")
      echo "| $depth-bit $largest | $bound | $(awk '{ printf "%s%.1f", (NR > 1 ? " | " : ""), $1 }' <<<"$out") |"
    done
    rm -rf "$dir"
  done
  exit 0
fi

echo "Benchmark of $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo 'an unversioned tree'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, median of $runs runs after one warm-up run."
if want zarn; then
  echo
  echo "ZARN /C$background on a picture whose background surrounds one box (at most 1280 x 1280). Bounds: reading the picture twice from the page cache; the whole job's I/O (the pixel data read twice, the box written to a scratch file and read back, the cell written); reading the picture once. ZARN reads every row once and then only the box's rows again (1280 of the 16384 rows of the 4096x16384 pictures), so it reads less than the first two bounds assume. The six programs of this table and the next run in turn."
  echo
  echo "| depth | picture | pixels | MiB | box | ZARN ms | MiB/s | peak RSS KiB | read-twice ms | ZARN/read-twice | whole-job ms | ZARN/whole-job | read-once ms | ZARN/read-once |"
  echo "|---|---|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  peer_rows=()
  # One line a picture for the targets: depth, picture, MiB, ZARN ms, read-twice
  # ms, whole-job ms, ZARN RSS, Pillow ms, Pillow RSS, convert ms, convert RSS
  # (the peers' fields "-" when not installed).
  summary=
  for depth in 8 4; do
    if [ "$depth" = 8 ]; then sizes=$sizes8; else sizes=$sizes4; fi
    for size in $sizes; do
      width=${size%x*}
      height=${size#*x}
      dir="$work/z${depth}_$size"
      mkdir "$dir"
      # Command substitutions, unlike process substitutions, stop the script
      # when the helper fails.
      out=$("$tools/bench_make_inputs" picture "$dir/PIC.BMP" "$width" "$height" "$depth" "$background")
      read -r _ _ box_w box_h <<<"$out"
      "$tools/bench_make_inputs" cell "$dir/WANT.CEL" "$width" "$height" "$depth" "$background"
      if [ "$depth" = 8 ]; then row_bytes=$box_w; else row_bytes=$(( (box_w + 1) / 2 )); fi
      cell_bytes=$(( 32 + row_bytes * box_h ))
      commands=("$zarn" "/C$background" PIC
                --and "$tools/bench_bound" read-twice PIC.BMP
                --and "$tools/bench_bound" whole-job PIC.BMP "$((box_w * box_h))" "$cell_bytes"
                --and "$tools/bench_bound" read-once PIC.BMP)
      [ "$have_pillow" = 1 ] && commands+=(--and "${pillow_cmd[@]}" "$background")
      [ "$have_convert" = 1 ] && commands+=(--and "${convert_cmd[@]}")
      out=$("$tools/bench_run" --runs "$runs" --cwd "$dir" -- "${commands[@]}")

      # Every program must have done its whole job: zarn made the exact cell
      # and removed its row store, the bound wrote its cell, the peers wrote
      # a crop of the box's size.
      cmp -s "$dir/WANT.CEL" "$dir/PIC.CEL" || fail "zarn's cell of the $depth-bit $size picture is not the expected one"
      [ ! -e "$dir/PIC.TMP" ] || fail "zarn left its row store PIC.TMP"
      if [ "$(stat -c %s "$dir/BOUND.CEL")" != "$cell_bytes" ] || [ -e "$dir/BOUND.TMP" ]; then
        fail "the whole-job bound did not write its cell or left its scratch file"
      fi
      n=5
      pillow='- -'
      if [ "$have_pillow" = 1 ]; then
        [ "$(bmp_size "$dir/PILLOW.BMP")" = "${box_w}x$box_h" ] || fail "the Pillow script's crop is not ${box_w}x$box_h"
        pillow="$(field "$(line $n "$out")" 1) $(field "$(line $n "$out")" 4)"
        n=$((n + 1))
      fi
      magick='- - -'
      if [ "$have_convert" = 1 ]; then
        [ "$(bmp_size "$dir/MAGICK.BMP")" = "${box_w}x$box_h" ] || fail "convert's crop is not ${box_w}x$box_h"
        magick="$(field "$(line $n "$out")" 1) $(field "$(line $n "$out")" 4) $(field "$(line $n "$out")" 5)"
      fi

      # shellcheck disable=SC2017  # the BMP row rounds down to whole 32-bit words
      row_stored=$(( (width * depth + 31) / 32 * 4 ))
      mib=$(awk -v rb="$row_stored" -v h="$height" 'BEGIN { printf "%.2f", rb * h / 1048576 }')
      zarn_ms=$(field "$(line 1 "$out")" 1)
      zarn_rss=$(field "$(line 1 "$out")" 4)
      read_ms=$(field "$(line 2 "$out")" 1)
      job_ms=$(field "$(line 3 "$out")" 1)
      once_ms=$(field "$(line 4 "$out")" 1)
      awk -v d="$depth" -v s="$size" -v w="$width" -v h="$height" -v mib="$mib" -v bw="$box_w" -v bh="$box_h" \
          -v z="$zarn_ms" -v r="$zarn_rss" -v b="$read_ms" -v j="$job_ms" -v o="$once_ms" 'BEGIN {
        printf "| %d-bit | %s | %d | %.2f | %dx%d | %.1f | %.0f | %d | %.1f | %.2f | %.1f | %.2f | %.1f | %.2f |\n",
               d, s, w * h, mib, bw, bh, z, mib / (z / 1000), r, b, z / b, j, z / j, o, z / o
      }'
      peer_rows+=("$(awk -v d="$depth" -v s="$size" -v z="$zarn_ms" -v zr="$zarn_rss" -v p="$pillow" -v m="$magick" 'BEGIN {
        split(p, pf, " "); split(m, mf, " ")
        printf "| %d-bit | %s | %.1f | %d | ", d, s, z, zr
        if (pf[1] == "-") printf "not installed | | | "
        else printf "%.1f | %d | %.1f | ", pf[1], pf[2], pf[1] / z
        if (mf[1] == "-") printf "not installed | | | |"
        else printf "%.1f | %.1f | %d | %.1f |", mf[1], mf[3], mf[2], mf[1] / z
      }')")
      summary+="$depth $size $mib $zarn_ms $read_ms $job_ms $zarn_rss $pillow ${magick% *}"$'\n'
      rm -f "$dir"/*.BMP "$dir"/*.CEL
    done
  done

  echo
  echo "The peers on the same pictures, in the same runs: a Pillow + numpy script that finds the box and writes the crop as a BMP, and ImageMagick's \`convert PIC.BMP -trim +repage OUT.BMP\` (which runs on several threads: its CPU time is that of all of them)."
  echo
  echo "| depth | picture | ZARN ms | ZARN peak RSS KiB | Pillow ms | Pillow peak RSS KiB | Pillow/ZARN | convert ms | convert CPU ms | convert peak RSS KiB | convert/ZARN |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  printf '%s\n' "${peer_rows[@]}"
fi

if want doll; then
  echo
  echo "A doll: $doll pictures of 640x480, 4-bit, each converted by its own zarn process; bound: the same $doll files each read twice by one cat process. Both are one /bin/sh loop."
  echo
  echo "| pictures | ZARN ms | ms a picture | peak RSS KiB | cat ms | ZARN/cat |"
  echo "|---:|---:|---:|---:|---:|---:|"
  dir="$work/doll"
  mkdir "$dir"
  names=()
  for i in $(seq 1 "$doll"); do
    name=$(printf 'DOLL%02d' "$i")
    "$tools/bench_make_inputs" picture "$dir/$name.BMP" 640 480 4 "$background" >/dev/null
    names+=("$name")
  done
  "$tools/bench_make_inputs" cell "$dir/WANT.CEL" 640 480 4 "$background"
  # shellcheck disable=SC2016  # the loops are the child shell's
  out=$("$tools/bench_run" --runs "$runs" --cwd "$dir" -- \
        /bin/sh -c 'z=$1; shift; for f; do "$z" /C'"$background"' "$f" || exit 1; done' sh "$zarn" "${names[@]}" \
        --and /bin/sh -c 'for f; do cat "$f.BMP" "$f.BMP" || exit 1; done' sh "${names[@]}")
  for name in "${names[@]}"; do
    cmp -s "$dir/WANT.CEL" "$dir/$name.CEL" || fail "zarn's cell $name.CEL is not the expected one"
  done
  doll_ms=$(field "$(line 1 "$out")" 1)
  cat_ms=$(field "$(line 2 "$out")" 1)
  awk -v n="$doll" -v z="$doll_ms" -v r="$(field "$(line 1 "$out")" 4)" -v c="$cat_ms" 'BEGIN {
    printf "| %d | %.1f | %.2f | %d | %.1f | %.2f |\n", n, z, z / n, r, c, z / c
  }'
  rm -rf "$dir"
fi

if want tesh; then
  echo
  echo "TESH *.* in a directory of N small cells and palettes (3 in 5 cells of both forms, 2 in 5 palettes); bound: opening every file and reading its first 32 bytes."
  echo
  tesh_row='BEGIN { printf "| %s | %.1f | %.0f | %d | %.1f | %.2f |\n", label, t, n / (t / 1000), r, w, t / w }'
  echo "| N | TESH ms | files/s | peak RSS KiB | plain walk ms | TESH/walk |"
  echo "|---:|---:|---:|---:|---:|---:|"
  tesh_summary=
  for count in $counts; do
    dir="$work/t$count"
    mkdir "$dir"
    "$tools/bench_make_inputs" files "$dir" "$count"
    # Every file must get its report, and none a warning.
    report=$(cd "$dir" && "$tesh" '*.*')
    headings=$(grep -c '^\[ ' <<<"$report" || true)
    if [ "$headings" != "$count" ] || grep -q 'Abnormal\|not KiSS\|ERROR' <<<"$report"; then
      fail "tesh reported $headings of $count files, or warned"
    fi
    out=$("$tools/bench_run" --runs "$runs" --cwd "$dir" -- "$tesh" '*.*' --and "$tools/bench_bound" walk .)
    tesh_ms=$(field "$(line 1 "$out")" 1)
    walk_ms=$(field "$(line 2 "$out")" 1)
    awk -v n="$count" -v label="$count" -v t="$tesh_ms" -v r="$(field "$(line 1 "$out")" 4)" -v w="$walk_ms" "$tesh_row"
    tesh_summary+="$count $tesh_ms $walk_ms"$'\n'
    last=$count
  done
  # The same largest directory named in the pattern, from its parent: every
  # match is then opened through a directory name that the pattern upper-cased.
  out=$("$tools/bench_run" --runs "$runs" --cwd "$work" -- "$tesh" "t$last/*.*" --and "$tools/bench_bound" walk "t$last")
  awk -v n="$last" -v label="$last, pattern t$last/*.*" -v t="$(field "$(line 1 "$out")" 1)" \
      -v r="$(field "$(line 1 "$out")" 4)" -v w="$(field "$(line 2 "$out")" 1)" "$tesh_row"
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
awk -v tables="$tables" -v largest8="$largest8" -v largest4="$largest4" -v doll_ms="${doll_ms:-}" -v cat_ms="${cat_ms:-}" -v tesh="${tesh_summary:-}" '
  function verdict(ok) { return ok == "" ? "not measured" : ok ? "met" : "**not met**" }
  function row(target, measured, ok) { printf "| %s | %s | %s |\n", target, measured, verdict(ok) }
  NF == 0 { next }
  {
    depth = $1; size = $2; mib = $3; z = $4; rt = z / $5; wj = z / $6; rss = $7
    name = depth "-bit " size
    if (mib >= 32) { n32++; if (rt > worst32) { worst32 = rt; worst32at = name } }
    if (wj > worstjob) { worstjob = wj; worstjobat = name }
    if (minrss == "" || rss < minrss) minrss = rss
    if (rss > maxrss) maxrss = rss
    if (size == (depth == 8 ? largest8 : largest4)) {
      big[depth] = 1
      if ($8 == "-") pillow_missing = 1
      else { pf = $8 / z; pm = $9 / rss; pillow = pillow sep[1] name ": " sprintf("%.1f", pf) "x faster, " sprintf("1/%.0f", pm) " of its memory"; sep[1] = "; "
             if (pf < 20) pillow_slow = 1; if (pm <= 20) pillow_fat = 1 }
      if ($10 == "-") magick_missing = 1
      else { mf = $10 / z; mm = $11 / rss; magick = magick sep[2] name ": " sprintf("%.1f", mf) "x faster, " sprintf("1/%.0f", mm) " of its memory"; sep[2] = "; "
             if (mf < 40) magick_slow = 1; if (mm <= 20) magick_fat = 1 }
    }
  }
  END {
    run = "," tables ","
    if (run ~ /,zarn,/) zarn_targets()
    if (run ~ /,doll,/) row("The doll <= 1.5x its bound", sprintf("%.2fx", doll_ms / cat_ms), doll_ms / cat_ms <= 1.5)
    if (run ~ /,tesh,/) tesh_targets()
  }
  function zarn_targets() {
    if (n32 == 0) row("ZARN <= 1.25x the read-twice bound on pictures of 32 MiB and more", "no such picture in this run", "")
    else row("ZARN <= 1.25x the read-twice bound on pictures of 32 MiB and more", sprintf("worst %.2fx (%s)", worst32, worst32at), worst32 <= 1.25)
    row("ZARN <= 1.5x the whole-job bound at every size and depth", sprintf("worst %.2fx (%s)", worstjob, worstjobat), worstjob <= 1.5)
    row("ZARN peak RSS < 4 MiB and flat (within 256 KiB)", sprintf("%d to %d KiB", minrss, maxrss), maxrss < 4096 && maxrss - minrss <= 256)
    if (pillow_missing) row("ZARN >= 20x faster than the Pillow script on the largest picture, < 1/20 of its memory", "Pillow not installed", "")
    else row("ZARN >= 20x faster than the Pillow script on the largest picture, < 1/20 of its memory", pillow, !pillow_slow && !pillow_fat)
    if (magick_missing) row("ZARN >= 40x faster than ImageMagick on the largest picture, < 1/20 of its memory", "ImageMagick not installed", "")
    else row("ZARN >= 40x faster than ImageMagick on the largest picture, < 1/20 of its memory", magick, !magick_slow && !magick_fat)
  }
  function tesh_targets(   count, lines, i, f, seen) {
    count = split(tesh, lines, "\n")
    for (i = 1; i <= count; i++) {
      if (split(lines[i], f, " ") < 3) continue
      if (f[1] == 10000 || f[1] == 100000) {
        row("TESH <= 1.5x the walk at " f[1] " files", sprintf("%.2fx", f[2] / f[3]), f[2] / f[3] <= 1.5)
        seen++
      }
    }
    if (!seen) row("TESH <= 1.5x the walk at 10000 and 100000 files", "no such directory in this run", "")
  }' <<<"${summary:+${summary%$'\n'}}"
