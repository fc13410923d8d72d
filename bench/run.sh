#!/usr/bin/env bash
# shellcheck disable=SC2154  # the programs' paths are set by bench/common.sh
# Benchmarks the suite's programs against the cheapest honest lower bounds of
# their work and against other ways of doing the same job, all in one run,
# and prints the results as Markdown tables with the targets they are held
# to, judged from the medians.
#
#   bench/run.sh [--quick] [--runs N] [--tables LIST] [--blocks] [--no-build ...]
#
# The shared options (--quick, --runs, --no-build and the programs' paths)
# are described in bench/common.sh. It makes its inputs in a fresh temporary
# directory that is removed at the end, and quotes the median of several runs
# for every figure, each command after one untimed warm-up run. The commands
# compared in a table run in turn, run after run (bench_run), so that a
# machine that slows down for a while slows all of them alike.
#
# The tables (--tables LIST, comma-separated, runs only those named and
# judges only their targets; default all):
#   zarn     zarn /C7 making a new cell of pictures of 64 KiB to 64 MiB, both
#            depths, against cat reading the picture once, and against its
#            peers: a Pillow + numpy script that finds the box and writes the
#            crop (bench/pillow_crop.py), and ImageMagick's /usr/bin/convert
#            PIC.BMP -trim +repage OUT.BMP, with resource limits that let it
#            hold every picture in memory (bench/imagemagick/policy.xml);
#   replace  zarn replacing its cell, and making a new one, in a directory of
#            20,000 other files against the same in a directory of its own,
#            with the directory reads each run makes (strace);
#   quim     quim making a palette of 10 pictures, alone and among 20,000
#            other files, with the times it reads each directory (strace);
#   doll     40 pictures converted one zarn process each, against cat;
#   tesh     tesh *.* in directories of 100 to 100,000 files against a walk
#            that opens every file and reads its first 32 bytes;
#   preview  celtopng, by bench/preview_bench.sh, run with the same options.
# The peers, strace, optipng and pngcheck are used where installed
# (scripts/setup.sh --bench installs them); without them their columns say
# "not installed".
#
# --quick uses small inputs and two runs; CTest runs it once with --no-build
# and the programs' paths given, only to show that every program runs and
# gives the right output. Nothing here asserts a time.
# --blocks times the file bounds of bench_bound with blocks of 64 KiB to
# 1 MiB on the largest picture of each depth instead.
set -euo pipefail

all_tables=zarn,replace,quim,doll,tesh,preview
tables=$all_tables
blocks=0
bench_option() {
  case "$1" in
    --tables) [ -n "${2-}" ] || return 1; tables=$2; bench_shift=2 ;;
    --blocks) blocks=1 ;;
    *) return 1 ;;
  esac
}
bench_name=bench/run.sh
bench_programs="zarn tesh quim celtopng"
bench_helpers="bench_make_inputs bench_run bench_bound bench_deflate"
bench_usage="[--tables $all_tables] [--blocks]"
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

want() { case ",$tables," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }
for table in ${tables//,/ }; do
  case ",$all_tables," in *",$table,"*) ;; *) fail "no table named $table" ;; esac
done

cat=$(command -v cat)
pillow_cmd=("$python" "$root/bench/pillow_crop.py" PIC.BMP PILLOW.BMP)
convert_cmd=(/usr/bin/env "MAGICK_CONFIGURE_PATH=$root/bench/imagemagick" "$convert" PIC.BMP -trim +repage MAGICK.BMP)

if [ "$quick" = 1 ]; then
  sizes8="256x256 512x512"
  sizes4="512x256 1024x512"
  others=1000
  counts="100 1000"
  doll=4
else
  # 64 KiB, 1, 4, 16 and 64 MiB of pixel rows at each depth. A BMP higher
  # than 32767 rows cannot be converted, so the 4-bit picture of (nearly)
  # 64 MiB is one row short of it.
  sizes8="256x256 1024x1024 2048x2048 4096x4096 4096x16384"
  sizes4="512x256 2048x1024 4096x2048 4096x8192 4096x32767"
  others=20000
  counts="100 1000 10000 100000"
  doll=40
fi
largest8=${sizes8##* }
largest4=${sizes4##* }
background=7

# Width and height of a BMP from its info header.
bmp_size() { od -An -t d4 -j18 -N8 "$1" | awk '{ print $1 "x" ($2 < 0 ? -$2 : $2) }'; }
# The names in directory DIR other than those given, or nothing.
left_behind() {
  local dir=$1 path name
  shift
  for path in "$dir"/* "$dir"/.[!.]*; do
    [ -e "$path" ] || continue
    name=${path##*/}
    case " $* " in *" $name "*) ;; *) printf '%s ' "$name" ;; esac
  done
}

# Directory reads in an strace log of openat, getdents64 and close: prints
# "MOST DIRECTORIES CALLS", the most times one directory was read, the number
# of directories read and the getdents64 calls. A read is a run of getdents64
# calls on one descriptor up to the call that returns 0 (the end), so a
# listing read again from its start counts again.
dir_reads() {
  awk '
    { sub(/^[0-9]+ +/, "") }
    /^openat\(/ && /O_DIRECTORY/ && match($0, /= [0-9]+$/) {
      fd = substr($0, RSTART + 2); p = $0
      sub(/^openat\([^"]*"/, "", p); sub(/".*/, "", p)
      path[fd] = p; fresh[fd] = 1
    }
    /^getdents64\(/ {
      calls++; fd = $0; sub(/^getdents64\(/, "", fd); sub(/,.*/, "", fd)
      if (fresh[fd]) { reads[path[fd]]++; fresh[fd] = 0 }
      if ($0 ~ /= 0$/) fresh[fd] = 1
    }
    /^close\(/ { fd = $0; sub(/^close\(/, "", fd); sub(/\).*/, "", fd); fresh[fd] = 0 }
    END { for (p in reads) { n++; if (reads[p] > most) most = reads[p] }; printf "%d %d %d\n", most, n, calls }
  ' "$1"
}
# The directory reads of dir_reads' line as a table cell.
reads_text() {
  local most dirs calls
  read -r most dirs calls <<<"$1"
  if [ "$most" = - ]; then echo "strace not installed"
  elif [ "$dirs" = 0 ]; then echo "none"
  else echo "$most ($dirs read, $calls getdents64)"; fi
}
# Runs a command (in the current directory) under strace and prints its
# directory reads as dir_reads does, or "- - -" without strace.
traced_reads() {
  if [ "$have_strace" = 0 ]; then echo "- - -"; return; fi
  # A sanitizer build's leak check cannot run under ptrace and fails the run;
  # this run only counts directory reads, so the check is left out of it.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    /usr/bin/strace -f -e trace=openat,getdents64,close -o "$work/strace.log" "$@" >/dev/null 2>&1 </dev/null ||
    fail "$* failed under strace"
  dir_reads "$work/strace.log"
}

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

bench_heading
if want zarn; then
  echo
  echo "ZARN /C$background making a new cell (the last run's removed before each run, untimed) of a picture whose background surrounds one box (at most 1280 x 1280), against \`cat PIC.BMP > /dev/null\`, which reads the picture once. ZARN reads every row once and then the box's rows again. ZARN, cat and the two peers of the next table run in turn."
  echo
  echo "| depth | picture | MiB | box | ZARN ms | ZARN CPU ms | MiB/s | peak RSS KiB | cat ms | cat CPU ms | ZARN/cat | target |"
  echo "|---|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  peer_rows=()
  # One line a picture for the targets: depth size MiB ZARN-ms cat-ms RSS
  # Pillow-ms convert-ms (the peers' "-" when not installed).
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
      commands=(--fresh PIC.CEL "$zarn" "/C$background" PIC --and "$cat" PIC.BMP)
      [ "$have_pillow" = 1 ] && commands+=(--and --fresh PILLOW.BMP "${pillow_cmd[@]}" "$background")
      [ "$have_convert" = 1 ] && commands+=(--and --fresh MAGICK.BMP "${convert_cmd[@]}")
      out=$("$tools/bench_run" --runs "$runs" --cwd "$dir" -- "${commands[@]}")

      # Every program must have done its whole job: zarn made the exact cell
      # and left nothing else behind, the peers wrote a crop of the box's size.
      cmp -s "$dir/WANT.CEL" "$dir/PIC.CEL" || fail "zarn's cell of the $depth-bit $size picture is not the expected one"
      extra=$(left_behind "$dir" PIC.BMP WANT.CEL PIC.CEL PILLOW.BMP MAGICK.BMP)
      [ -z "$extra" ] || fail "zarn or a peer left $extra behind"
      n=3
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
      cat_ms=$(field "$(line 2 "$out")" 1)
      awk -v d="$depth" -v s="$size" -v mib="$mib" -v bw="$box_w" -v bh="$box_h" -v z="$zarn_ms" \
          -v zc="$(field "$(line 1 "$out")" 5)" -v r="$zarn_rss" -v c="$cat_ms" -v cc="$(field "$(line 2 "$out")" 5)" 'BEGIN {
        printf "| %d-bit | %s | %.2f | %dx%d | %.2f | %.2f | %.0f | %d | %.2f | %.2f | %.2f | %s |\n",
               d, s, mib, bw, bh, z, zc, mib / (z / 1000), r, c, cc, z / c, (mib <= 1 ? "1.5" : mib <= 16 ? "1.7" : "1.35")
      }'
      peer_rows+=("$(awk -v d="$depth" -v s="$size" -v z="$zarn_ms" -v zr="$zarn_rss" -v p="$pillow" -v m="$magick" 'BEGIN {
        split(p, pf, " "); split(m, mf, " ")
        printf "| %d-bit | %s | %.2f | %d | ", d, s, z, zr
        if (pf[1] == "-") printf "not installed | | | "
        else printf "%.1f | %d | %.1f | ", pf[1], pf[2], pf[1] / z
        if (mf[1] == "-") printf "not installed | | | |"
        else printf "%.1f | %.1f | %d | %.1f |", mf[1], mf[3], mf[2], mf[1] / z
      }')")
      summary+="$depth $size $mib $zarn_ms $cat_ms $zarn_rss ${pillow% *} ${magick%% *}"$'\n'
      rm -rf "$dir"
    done
  done

  echo
  echo "The peers on the same pictures, in the same runs: a Pillow + numpy script that finds the box and writes the crop as a BMP, and ImageMagick's \`convert PIC.BMP -trim +repage OUT.BMP\` (which runs on several threads: its CPU time is that of all of them)."
  echo
  echo "| depth | picture | ZARN ms | ZARN peak RSS KiB | Pillow ms | Pillow peak RSS KiB | Pillow/ZARN | convert ms | convert CPU ms | convert peak RSS KiB | convert/ZARN |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  printf '%s\n' "${peer_rows[@]}"

  # The targets, from the summary lines.
  judge_zarn() {  # CLASS LIMIT LABEL: the worst ratio to cat among the class's pictures
    awk -v class="$1" -v limit="$2" -v label="$3" '
      NF == 0 { next }
      { c = ($3 <= 1 ? "small" : $3 <= 16 ? "medium" : "large") }
      c == class { r = $4 / $5; n++; if (r > worst) { worst = r; at = $1 "-bit " $2 } }
      END {
        if (n == 0) printf "%s|no such picture in this run|\n", label
        else printf "%s|worst %.2fx (%s)|%d\n", label, worst, at, (worst <= limit)
      }' <<<"$summary"
  }
  while IFS= read -r v; do verdicts+=("$v"); done < <(
    judge_zarn small 1.5 "ZARN <= 1.5x cat at 64 KiB and 1 MiB, both depths"
    judge_zarn medium 1.7 "ZARN <= 1.7x cat at 4 and 16 MiB, both depths"
    judge_zarn large 1.35 "ZARN <= 1.35x cat at 64 MiB, both depths")
  rss=$(awk 'NF { if (min == "" || $6 < min) min = $6; if ($6 > max) max = $6 } END { print min, max }' <<<"$summary")
  verdict "ZARN peak RSS < 4 MiB and within 256 KiB from the smallest picture to the largest" \
    "${rss% *} to ${rss#* } KiB" "$(holds 'max < 4096 && max - min <= 256' min="${rss% *}" max="${rss#* }")"
  # The peers on the 8-bit pictures of 1 and 16 MiB.
  judge_peer() {  # FIELD NAME SIZE FACTOR
    awk -v f="$1" -v name="$2" -v size="$3" -v k="$4" '
      $1 == 8 && $2 == size { found = 1; if ($f == "-") missing = 1; else r = $f / $4 }
      END {
        label = sprintf("ZARN >= %dx faster than %s at 8-bit %s", k, name, size)
        if (!found) printf "%s|no such picture in this run|\n", label
        else if (missing) printf "%s|%s not installed|\n", label, name
        else printf "%s|%.1fx|%d\n", label, r, (r >= k)
      }' <<<"$summary"
  }
  while IFS= read -r v; do verdicts+=("$v"); done < <(
    judge_peer 7 "the Pillow script" 1024x1024 25
    judge_peer 7 "the Pillow script" 4096x4096 25
    judge_peer 8 ImageMagick 1024x1024 20
    judge_peer 8 ImageMagick 4096x4096 40)
fi

if want replace; then
  echo
  echo "ZARN /C$background on a 64 KiB 8-bit picture (256x256) in a directory of $others other small cells and palettes, against the same in a directory of its own: replacing its cell (PIC.CEL there before each run) and making a new one (NEW.CEL removed before each run, untimed). The four commands run in turn. Directory reads: one run of each under strace, as the most times one directory was read (the directories read, the getdents64 calls)."
  echo
  echo "| directory | replacing ms | directory reads | making ms | directory reads | peak RSS KiB |"
  echo "|---|---:|---|---:|---|---:|"
  for place in crowd alone; do
    dir="$work/r_$place"
    mkdir "$dir"
    [ "$place" = crowd ] && "$tools/bench_make_inputs" files "$dir" "$others"
    "$tools/bench_make_inputs" picture "$dir/PIC.BMP" 256 256 8 "$background" >/dev/null
    cp "$dir/PIC.BMP" "$dir/NEW.BMP"
    "$tools/bench_make_inputs" cell "$dir/WANT.CEL" 256 256 8 "$background"
    cp "$dir/WANT.CEL" "$dir/PIC.CEL"
  done
  out=$("$tools/bench_run" --runs "$runs" -- \
        --cwd "$work/r_crowd" "$zarn" "/C$background" PIC --and --cwd "$work/r_alone" "$zarn" "/C$background" PIC \
        --and --cwd "$work/r_crowd" --fresh NEW.CEL "$zarn" "/C$background" NEW \
        --and --cwd "$work/r_alone" --fresh NEW.CEL "$zarn" "/C$background" NEW)
  n=1
  for place in crowd alone; do
    dir="$work/r_$place"
    reads_replace=$(cd "$dir" && traced_reads "$zarn" "/C$background" PIC)
    rm -f "$dir/NEW.CEL"
    reads_new=$(cd "$dir" && traced_reads "$zarn" "/C$background" NEW)
    for name in PIC NEW; do
      cmp -s "$dir/WANT.CEL" "$dir/$name.CEL" || fail "zarn's $name.CEL in the directory $place is not the expected one"
    done
    if [ "$place" = crowd ]; then label="$others other files"; else label="its own"; fi
    rss=$(( $(field "$(line $n "$out")" 4) > $(field "$(line $((n + 2)) "$out")" 4) ? \
            $(field "$(line $n "$out")" 4) : $(field "$(line $((n + 2)) "$out")" 4) ))
    awk -v l="$label" -v a="$(field "$(line $n "$out")" 1)" -v b="$(field "$(line $((n + 2)) "$out")" 1)" \
        -v ra="$(reads_text "$reads_replace")" -v rb="$(reads_text "$reads_new")" -v rss="$rss" '
      BEGIN { printf "| %s | %.2f | %s | %.2f | %s | %d |\n", l, a, ra, b, rb, rss }'
    n=$((n + 1))
  done
  replace_ratio=$(awk -v a="$(field "$(line 1 "$out")" 1)" -v b="$(field "$(line 2 "$out")" 1)" 'BEGIN { printf "%.2f", a / b }')
  new_ratio=$(awk -v a="$(field "$(line 3 "$out")" 1)" -v b="$(field "$(line 4 "$out")" 1)" 'BEGIN { printf "%.2f", a / b }')
  verdict "ZARN replacing its cell among $others other files <= 1.2x the same in a directory of its own" \
    "${replace_ratio}x (making a new cell: ${new_ratio}x)" "$(holds 'r <= 1.2' r="$replace_ratio")"
  rm -rf "$work/r_crowd" "$work/r_alone"
fi

if want quim; then
  echo
  echo "QUIM /8 /C$background making a palette (PAL.KCF, removed before each run, untimed) of 10 pictures of 64x64, 8-bit, their names typed on standard input, in a directory of its own and among $others other small cells and palettes; the two run in turn. Directory reads: one run of each under strace, as the most times one directory was read (the directories read, the getdents64 calls)."
  echo
  echo "| directory | QUIM ms | peak RSS KiB | directory reads |"
  echo "|---|---:|---:|---|"
  for place in alone crowd; do
    dir="$work/q_$place"
    mkdir "$dir"
    [ "$place" = crowd ] && "$tools/bench_make_inputs" files "$dir" "$others"
    answers=PAL
    for i in 01 02 03 04 05 06 07 08 09 10; do
      "$tools/bench_make_inputs" picture "$dir/P$i.BMP" 64 64 8 "$background" >/dev/null
      answers+=$'\n'P$i
    done
    printf '%s\n\n' "$answers" >"$work/q_$place.in"
  done
  out=$("$tools/bench_run" --runs "$runs" -- \
        --cwd "$work/q_alone" --stdin "$work/q_alone.in" --fresh PAL.KCF "$quim" /8 "/C$background" \
        --and --cwd "$work/q_crowd" --stdin "$work/q_crowd.in" --fresh PAL.KCF "$quim" /8 "/C$background")
  n=1
  most_reads=0
  for place in alone crowd; do
    dir="$work/q_$place"
    rm -f "$dir/PAL.KCF"
    reads=$(cd "$dir" && traced_reads /bin/sh -c "exec '$quim' /8 /C$background <'$work/q_$place.in'")
    # A palette of 10 sets of 256 colours, each 3 bytes, after its header.
    [ "$(stat -c %s "$dir/PAL.KCF")" = $((32 + 10 * 256 * 3)) ] || fail "quim's palette in the directory $place is not of 10 sets"
    if [ "$place" = crowd ]; then label="$others other files"; else label="its own"; fi
    most=${reads%% *}
    if [ "$most" = - ]; then
      most_reads=-
    elif [ "$most_reads" != - ] && [ "$most" -gt "$most_reads" ]; then
      most_reads=$most
    fi
    awk -v l="$label" -v t="$(field "$(line $n "$out")" 1)" -v r="$(field "$(line $n "$out")" 4)" -v d="$(reads_text "$reads")" \
      'BEGIN { printf "| %s | %.2f | %d | %s |\n", l, t, r, d }'
    n=$((n + 1))
  done
  if [ "$most_reads" = - ]; then
    verdict "QUIM reads each directory at most once per run" "strace not installed" ""
  else
    verdict "QUIM reads each directory at most once per run" "at most $most_reads time(s)" \
      "$(holds 'm <= 1' m="$most_reads")"
  fi
  rm -rf "$work/q_alone" "$work/q_crowd"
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
  doll_cat_ms=$(field "$(line 2 "$out")" 1)
  awk -v n="$doll" -v z="$doll_ms" -v r="$(field "$(line 1 "$out")" 4)" -v c="$doll_cat_ms" 'BEGIN {
    printf "| %d | %.1f | %.2f | %d | %.1f | %.2f |\n", n, z, z / n, r, c, z / c
  }'
  ratio=$(awk -v a="$doll_ms" -v b="$doll_cat_ms" 'BEGIN { printf "%.2f", a / b }')
  verdict "The doll <= 1.5x its bound" "${ratio}x" "$(holds 'r <= 1.5' r="$ratio")"
  rm -rf "$dir"
fi

if want tesh; then
  echo
  echo "TESH *.* in a directory of N small cells and palettes (3 in 5 cells of both forms, 2 in 5 palettes); bound: opening every file and reading its first 32 bytes."
  echo
  tesh_row='BEGIN { printf "| %s | %.1f | %.0f | %d | %.1f | %.2f |\n", label, t, n / (t / 1000), r, w, t / w }'
  echo "| N | TESH ms | files/s | peak RSS KiB | plain walk ms | TESH/walk |"
  echo "|---:|---:|---:|---:|---:|---:|"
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
    if [ "$count" = 10000 ] || [ "$count" = 100000 ]; then
      ratio=$(awk -v a="$tesh_ms" -v b="$walk_ms" 'BEGIN { printf "%.2f", a / b }')
      verdict "TESH <= 1.5x the walk at $count files" "${ratio}x" "$(holds 'r <= 1.5' r="$ratio")"
    fi
    last=$count
  done
  # The same largest directory named in the pattern, from its parent: every
  # match is then opened through a directory name that the pattern upper-cased.
  out=$("$tools/bench_run" --runs "$runs" --cwd "$work" -- "$tesh" "t$last/*.*" --and "$tools/bench_bound" walk "t$last")
  awk -v n="$last" -v label="$last, pattern t$last/*.*" -v t="$(field "$(line 1 "$out")" 1)" \
      -v r="$(field "$(line 1 "$out")" 4)" -v w="$(field "$(line 2 "$out")" 1)" "$tesh_row"
  rm -rf "$work"/t[0-9]*
fi

if want preview; then
  echo
  if [ "$have_pillow" = 1 ]; then
    passed=(--no-build --runs "$runs" --zarn "$zarn" --quim "$quim" --celtopng "$celtopng" --tools "$tools")
    [ "$quick" = 1 ] && passed+=(--quick)
    "$root/bench/preview_bench.sh" "${passed[@]}" --no-heading --verdicts "$work/preview.verdicts"
    while IFS= read -r v; do verdicts+=("$v"); done <"$work/preview.verdicts"
  else
    echo "celtopng: not measured, since its PNGs are read back with Pillow, which is not installed."
  fi
fi

print_verdicts ""
