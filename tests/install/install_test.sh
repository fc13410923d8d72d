#!/usr/bin/env bash
# Installs the build into a scratch prefix with `cmake --install` and checks
# what a user gets there: every program of the build with its manual page,
# the README, licence and changelog, and the programs zarn, quim, tesh and
# celtopng run from the prefix (usage texts, one palette, one cell, one
# report, one PNG).
#
# Arguments: CMAKE BUILD_DIR SOURCE_DIR BINDIR MANDIR MAKE_EXAMPLES PROGRAMS DOCDIR
# (PROGRAMS: the names of the programs, separated by spaces)
# Every program run has a timeout, its standard output is compared byte for
# byte, its exit status is checked, and so are the files it leaves behind.
set -uo pipefail

if [ $# -ne 8 ]; then
  echo "usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR BINDIR MANDIR MAKE_EXAMPLES PROGRAMS DOCDIR" >&2
  exit 2
fi
cmake=$1 build=$2 source=$3 bindir=$4 mandir=$5 make_examples=$6 docdir=$8
read -r -a programs <<<"$7"
# The programs run in a scratch directory, so a relative path would not do.
make_examples="$(cd "$(dirname "$make_examples")" && pwd)/$(basename "$make_examples")"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kiss-install-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
work="$scratch/work"
mkdir "$work" "$scratch/expected"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME STATUS EXPECTED_FILE PROGRAM ARGS... : runs the program in $work
# with a timeout and checks its exit status and standard output (against the
# file, unless EXPECTED_FILE is empty); standard error must stay empty.
# Standard input is $stdin_data when set (it is cleared afterwards), else
# /dev/null.
stdin_data=""
run() {
  local name=$1 want_status=$2 want_out=$3
  shift 3
  local status=0
  if [ -n "$stdin_data" ]; then
    (cd "$work" && printf '%s' "$stdin_data" | timeout 30 "$@") \
      >"$scratch/$name.out" 2>"$scratch/$name.err" || status=$?
  else
    (cd "$work" && timeout 30 "$@" </dev/null) \
      >"$scratch/$name.out" 2>"$scratch/$name.err" || status=$?
  fi
  stdin_data=""
  if [ "$status" -ne "$want_status" ]; then
    fail "$name: exit status $status, expected $want_status"
  fi
  if [ -n "$want_out" ] && ! cmp -s "$want_out" "$scratch/$name.out"; then
    fail "$name: standard output differs from the expected text:"
    diff <(od -c "$want_out") <(od -c "$scratch/$name.out") | head -20
  fi
  if [ -s "$scratch/$name.err" ]; then
    fail "$name: wrote to standard error:"
    head -5 "$scratch/$name.err"
  fi
}

# expect_files LIST... : the work directory holds exactly these entries.
expect_files() {
  local want have
  want=$(printf '%s\n' "$@" | LC_ALL=C sort)
  have=$(cd "$work" && LC_ALL=C ls -A | LC_ALL=C sort)
  if [ "$want" != "$have" ]; then
    fail "files in the work directory: [$(echo $have)], expected [$(echo $want)]"
  fi
}

# --- Install ---------------------------------------------------------------
if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  fail "cmake --install failed"
  exit 1
fi

[ ${#programs[@]} -ge 4 ] || fail "the build names only these programs: ${programs[*]}"
for program in "${programs[@]}"; do
  [ -x "$prefix/$bindir/$program" ] || fail "$program is not installed in $bindir"
done
[ -e "$prefix/$bindir/make_examples" ] && fail "make_examples must not be installed"
# installed_copy FILE SOURCE_FILE : FILE is installed, the same as SOURCE_FILE.
installed_copy() {
  if [ ! -f "$prefix/$1" ]; then
    fail "$1 is not installed"
  elif ! cmp -s "$prefix/$1" "$2"; then
    fail "the installed $1 differs from $2"
  fi
}
for program in "${programs[@]}"; do
  installed_copy "$mandir/man1/$program.1" "$source/man/$program.1"
done
for document in README.md LICENSE CHANGELOG.md; do
  installed_copy "$docdir/$document" "$source/$document"
done
[ "$failures" -eq 0 ] || exit 1

zarn="$prefix/$bindir/zarn"
quim="$prefix/$bindir/quim"
tesh="$prefix/$bindir/tesh"

# --- Usage texts -------------------------------------------------------------
printf '\n<< .BMP to KISS/GS'"'"'s .CEL converter Ver 2.2 >> by NUBO\n usage: ZARN options filename\n   options\n      /Cn : Cange Background color to n(0-255)\n      /F  : FIX Left-Up corner mode.\n      /I  : Display .bmp information.\n\n      /2  : Kiss Ver2.24 compatible format\n      /4 or /8 : KiSS/GS format [ default]\n   filename : source .BMP file' \
  >"$scratch/expected/zarn-usage"
run zarn-usage 255 "$scratch/expected/zarn-usage" "$zarn"

quim_usage=' usage : QUIM  options\n    options\n      /T  : Test Background color\n      /Cn : Cange Background color to n(0-255)\n      /TC : Test Background color and create palette file\n\n      /2  : KiSS Ver2.24 compatible format\n      /4  : KiSS/GS 4 bit DAC( 4096 color) format, default on 16 color data\n      /8  : KiSS/GS 8 bit DAC( 16M color ) format, default on 256 color data\n'
printf "\n[ ABORT ]\n$quim_usage" >"$scratch/expected/quim-bad-option"
run quim-bad-option 255 "$scratch/expected/quim-bad-option" "$quim" /X

printf '\n: KiSS'"'"'s cell & pallet data information\n  usage: TESH filename\n' \
  >"$scratch/expected/tesh-usage"
run tesh-usage 255 "$scratch/expected/tesh-usage" "$tesh"
expect_files

# --- A tiny session: one palette, one cell, one report of each ---------------
if ! (cd "$work" && timeout 30 "$make_examples" . >/dev/null); then
  fail "make_examples failed"
  exit 1
fi
pictures=(body.bmp hat.bmp ribbon.bmp shirt.bmp skirt.bmp)
expect_files "${pictures[@]}"

{
  printf '<< .BMP to KISS/GS'"'"'s .KCF converter Ver 2.2 >> by NUBO\n'
  printf '\n\n: distination.KCF File name = '
  printf '\n :( 0 ) source.BMP File name = '
  printf '\n Filename = BODY.BMP\n   16 colors    Windows 3.0 RGB type Bitmap data.\n\n'
  printf ' Distination .CNF file is 16 color\n    KiSS/GS : normal 4bit/color (4096 color) palette type.\n'
  printf '\n :( 1 ) source.BMP File name = '
  printf ' Background color is 3.\n'
  printf '\n  filename : DOLL.KCF ( 1 sets )complete.\n'
  printf '   Background color of this palette is 3.\n   Make cells by  ZARN with  /C3 .\n'
} >"$scratch/expected/quim-doll"
stdin_data=$'doll\nbody\n\n'
run quim-doll 0 "$scratch/expected/quim-doll" "$quim" /TC
expect_files "${pictures[@]}" DOLL.KCF
size=$(stat -c %s "$work/DOLL.KCF" 2>/dev/null || echo missing)
[ "$size" = 64 ] || fail "DOLL.KCF has $size bytes, expected 32 + 16 x 2 = 64"

printf '\n --- pre scaning bitmap.\n Distination.CEL file is KiSS/GS : 4bit/pix. 16 color type.\n Bakcground color is 3\n\n[ COMPLETE ]\n' \
  >"$scratch/expected/zarn-body"
run zarn-body 0 "$scratch/expected/zarn-body" "$zarn" /C3 body
expect_files "${pictures[@]}" DOLL.KCF body.CEL

# The report of the cell must agree with the cell's own header and size.
if [ -f "$work/body.CEL" ]; then
  read -r width height < <(od -An -tu2 -j8 -N4 "$work/body.CEL")
  cell_size=$(stat -c %s "$work/body.CEL")
  [ "$cell_size" -eq $((32 + (width + 1) / 2 * height)) ] ||
    fail "body.CEL has $cell_size bytes for a 4-bit cell of $width x $height"
  printf '[ body    .CEL ]     TYPE : KiSS/GS based\n  4 bit/pix.   cell size(%3d,%3d )    ofst(%3d,%3d )\n\n' \
    "$width" "$height" 0 0 >"$scratch/expected/tesh-cell"
  run tesh-cell 0 "$scratch/expected/tesh-cell" "$tesh" body.cel
fi

printf '[ DOLL    .KCF ]     TYPE : KiSS/GS based\n     %1dbit -%3dcolor ( %3d/%4s )      %2d sets\n\n' \
  4 16 16 4096 1 >"$scratch/expected/tesh-palette"
run tesh-palette 0 "$scratch/expected/tesh-palette" "$tesh" '*.kcf'
expect_files "${pictures[@]}" DOLL.KCF body.CEL

# celtopng draws the cell through the palette beside it, silently.
: >"$scratch/expected/celtopng-body"
run celtopng-body 0 "$scratch/expected/celtopng-body" "$prefix/$bindir/celtopng" doll.kcf BODY.cel
expect_files "${pictures[@]}" DOLL.KCF body.CEL body-preview.png
if [ "$(head -c 8 "$work/body-preview.png" 2>/dev/null | od -An -tx1 | tr -d ' ')" != 89504e470d0a1a0a ]; then
  fail "body-preview.png is not a PNG"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "installed programs and manual pages: all checks passed"
