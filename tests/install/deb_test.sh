#!/usr/bin/env bash
# Installs the Debian package with dpkg into a scratch root (its own package
# database; run under fakeroot when not root) and checks what a user gets:
# every program the package holds answers --help (and --version with the
# package's version where it has one) from /usr/bin, `man -w` finds each
# one's compressed page, the documents are in /usr/share/doc/PACKAGE/, and
# a doll taken through quim, zarn, tesh and celtopng from the installed
# paths gives the same files as the programs `cmake --install` puts in
# place from the same build. Then the package is removed again and must
# leave none of its files behind.
#
# Arguments: DEB SOURCE_DIR CMAKE BUILD_DIR MAKE_EXAMPLES VERSION
set -uo pipefail

if [ $# -ne 6 ]; then
  echo "usage: deb_test.sh DEB SOURCE_DIR CMAKE BUILD_DIR MAKE_EXAMPLES VERSION" >&2
  exit 2
fi
deb=$(realpath "$1") source=$(realpath "$2") cmake=$3 build=$4 version=$6
make_examples=$(realpath "$5")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kiss-deb-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

dpkg_in_root() {
  if [ "$(id -u)" -eq 0 ]; then
    dpkg --root="$root" "$@"
  else
    fakeroot dpkg --root="$root" --force-not-root "$@"
  fi
}

# --- The package's control fields --------------------------------------------
package=$(dpkg-deb -f "$deb" Package)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
case "$(basename "$deb")" in
  "${package}_${version}_"*.deb) ;;
  *) fail "the file name $(basename "$deb") does not carry the version $version" ;;
esac
dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' ||
  fail "the dependencies were not computed: Depends: $(dpkg-deb -f "$deb" Depends)"

# --- Install -----------------------------------------------------------------
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# The scratch root's database knows none of the system's packages, so the
# dependencies are met by the system outside it.
if ! dpkg_in_root --force-depends -i "$deb" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  fail "dpkg -i failed"
  exit 1
fi
dpkg_in_root -s "$package" 2>/dev/null | grep -qx 'Status: install ok installed' ||
  fail "dpkg does not list $package as installed"

# The programs are what the package holds in /usr/bin; the same set as the
# build installs.
mapfile -t programs < <(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed -n 's|^\./usr/bin/||p' | grep . | sort)
"$cmake" --install "$build" --prefix "$scratch/reference" >/dev/null || fail "cmake --install failed"
built=$(ls "$scratch/reference/bin" | sort)
[ "$(printf '%s\n' "${programs[@]}")" = "$built" ] ||
  fail "the package holds [${programs[*]}], the build installs [$(echo $built)]"
[ ${#programs[@]} -ge 4 ] || fail "the package holds only [${programs[*]}]"

# --- Every program: usage, version, manual page -------------------------------
for program in "${programs[@]}"; do
  installed="$root/usr/bin/$program"
  [ -x "$installed" ] || { fail "/usr/bin/$program is not installed"; continue; }
  status=0
  timeout 30 "$installed" --help </dev/null >"$scratch/help" 2>"$scratch/help.err" || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 255 ]; then
    fail "$program --help: exit status $status"
  fi
  grep -qi "usage" "$scratch/help" && grep -qi "$program" "$scratch/help" ||
    fail "$program --help prints no usage naming the program: $(head -c 200 "$scratch/help")"
  if grep -q -- '--version' "$scratch/help"; then
    status=0
    out=$(timeout 30 "$installed" --version </dev/null) || status=$?
    [ "$status" -eq 0 ] || fail "$program --version: exit status $status"
    [[ "$out" == *" $version" ]] || fail "$program --version prints '$out', not the version $version"
  fi

  page="$root/usr/share/man/man1/$program.1.gz"
  found=$(MANPATH="$root/usr/share/man" man -w "$program" 2>&1)
  [ "$found" = "$page" ] || fail "man -w $program gives '$found', not $page"
  if ! gzip -t "$page" 2>/dev/null; then
    fail "$page is not compressed with gzip"
  elif ! zcat "$page" | cmp -s - "$source/man/$program.1"; then
    fail "$page differs from man/$program.1"
  elif ! zcat "$page" | head -5 | grep -q "^\.TH .*\"kiss_tools $version\""; then
    fail "the manual page of $program does not carry the version $version"
  fi
done

# --- The documents -------------------------------------------------------------
docdir="$root/usr/share/doc/$package"
for document in README.md LICENSE CHANGELOG.md; do
  cmp -s "$docdir/$document" "$source/$document" || fail "$docdir/$document is missing or differs"
done
grep -q '^MIT License$' "$docdir/LICENSE" || fail "the licence is not the MIT licence"
grep -qx "## $version" "$docdir/CHANGELOG.md" || fail "the changelog has no section for $version"

# --- A doll through the installed programs and through the reference ---------
# convert_doll BINDIR WORK : the example doll in WORK, taken through the suite.
convert_doll() {
  local bin=$1 work=$2 p
  mkdir "$work" && cd "$work" || return 1
  timeout 30 "$make_examples" . >/dev/null &&
    printf 'doll\nbody\nshirt\nskirt\nhat\n\n' | timeout 30 "$bin/quim" /TC >quim.log &&
    for p in body shirt skirt hat; do timeout 30 "$bin/zarn" /C3 /F "$p" >>zarn.log || return 1; done &&
    printf 'ribbon\nribbon\n\n' | timeout 30 "$bin/quim" /TC >>quim.log &&
    timeout 30 "$bin/zarn" /C250 /F ribbon >>zarn.log &&
    timeout 30 "$bin/tesh" '*.CEL' >tesh.log &&
    timeout 30 "$bin/tesh" '*.KCF' >>tesh.log &&
    timeout 30 "$bin/celtopng" doll.kcf body.cel shirt.cel skirt.cel hat.cel ribbon.kcf ribbon.cel &&
    mkdir layers && timeout 30 "$make_examples" --layers layers >/dev/null &&
    timeout 30 "$bin/mkdoll" -o layers/doll layers/body.png layers/shirt.png layers/skirt.png layers/hat.png \
      >mkdoll.log
}
(convert_doll "$root/usr/bin" "$scratch/installed") || fail "the doll's conversion failed with the installed programs"
(convert_doll "$scratch/reference/bin" "$scratch/built") || fail "the doll's conversion failed with the built programs"
for file in DOLL.KCF RIBBON.KCF body.CEL shirt.CEL skirt.CEL hat.CEL ribbon.CEL body-preview.png \
  layers/doll/doll.kcf layers/doll/body.cel layers/doll/doll.cnf layers/doll/doll-preview.png; do
  [ -s "$scratch/installed/$file" ] || fail "the installed programs wrote no $file"
done
diff -r "$scratch/installed" "$scratch/built" >/dev/null ||
  fail "the installed programs' files differ from the built programs': $(diff -rq "$scratch/installed" "$scratch/built" | head -3)"
grep -E 'Abnormal|over standerd|This file is not|ERROR' "$scratch/installed/tesh.log" &&
  fail "tesh finds fault with the cells or palettes"

# --- Remove ----------------------------------------------------------------------
if ! dpkg_in_root -r "$package" >"$scratch/remove.log" 2>&1; then
  cat "$scratch/remove.log"
  fail "dpkg -r failed"
fi
while read -r file; do
  [ -e "$root/$file" ] && [ ! -d "$root/$file" ] && fail "$file is left after the package's removal"
done < <(dpkg-deb -c "$deb" | awk '{ print $6 }')
dpkg_in_root -s "$package" 2>/dev/null | grep -q 'Status: install ok installed' &&
  fail "dpkg still lists $package as installed"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the Debian package $(basename "$deb"): all checks passed"
