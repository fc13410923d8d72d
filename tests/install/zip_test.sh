#!/usr/bin/env bash
# Unpacks the Windows zip into a scratch folder and checks what a Windows user
# gets: one folder holding every program of the suite as an .exe with its
# manual, README.txt naming each program, the licence and the changelog,
# all of them text with CR LF line ends, and the sample doll. Under wine,
# each program answers --help from the unpacked folder, and the workflow of
# README.txt (its block of commands that begins with `cd sample`) is run as
# a .bat file from the unpacked folder; the cells and
# palettes it leaves must be those that the Linux programs of the same sources
# (`cmake --install` of BUILD_DIR) make of the same pictures.
#
# Arguments: ZIP SOURCE_DIR CMAKE BUILD_DIR VERSION
set -uo pipefail

if [ $# -ne 5 ]; then
  echo "usage: zip_test.sh ZIP SOURCE_DIR CMAKE BUILD_DIR VERSION" >&2
  exit 2
fi
zip=$(realpath "$1") source=$(realpath "$2") cmake=$3 build=$4 version=$5

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kiss-zip-test.XXXXXX") || exit 1
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all
cleanup() {
  [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- The folder and its files -----------------------------------------------
name="kiss-tools-$version-win64"
case "$(basename "$zip")" in
  "$name.zip") ;;
  *) fail "the zip is named $(basename "$zip"), not $name.zip" ;;
esac
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && "$cmake" -E tar xf "$zip") || { fail "the zip cannot be unpacked"; exit 1; }
[ "$(ls -A "$scratch/unpacked")" = "$name" ] ||
  fail "the zip holds [$(ls -A "$scratch/unpacked" | tr '\n' ' ')], not the one folder $name"
folder="$scratch/unpacked/$name"
[ -d "$folder" ] || exit 1

"$cmake" --install "$build" --prefix "$scratch/linux" >/dev/null || fail "cmake --install failed"
programs=$(ls "$scratch/linux/bin" | sort)
exes=$(cd "$folder" && ls *.exe | sed 's/\.exe$//' | sort)
[ "$exes" = "$programs" ] || fail "the zip holds the programs [$(echo $exes)], the suite has [$(echo $programs)]"

# crlf_text FILE : every line of FILE ends in CR LF, the last one too.
crlf_text() {
  if [ ! -s "$folder/$1" ]; then
    fail "$1 is missing or empty"
  elif grep -qv $'\r$' "$folder/$1" || [ "$(tail -c 1 "$folder/$1" | od -An -c | tr -d ' ')" != '\n' ]; then
    fail "$1 is not text with CR LF line ends"
  fi
}
for program in $exes; do
  crlf_text "$program.txt"
  grep -q "^ *$program.exe  *[a-z]" "$folder/README.txt" || fail "README.txt does not say what $program.exe does"
done
for text in README.txt LICENSE.txt CHANGELOG.txt; do
  crlf_text "$text"
done
tr -d '\r' <"$folder/LICENSE.txt" | cmp -s - "$source/LICENSE" || fail "LICENSE.txt is not the licence"
grep -qx "## $version"$'\r' "$folder/CHANGELOG.txt" || fail "CHANGELOG.txt has no section for $version"
grep -qx "Version $version"$'\r' "$folder/README.txt" || fail "README.txt does not name the version $version"
grep -q '@[A-Z]*@' "$folder/README.txt" && fail "README.txt holds a placeholder: $(grep -o '@[A-Z]*@' "$folder/README.txt" | head -1)"
for file in body.bmp shirt.bmp skirt.bmp hat.bmp ribbon.bmp doll.txt ribbon.txt; do
  [ -s "$folder/sample/$file" ] || fail "the sample doll has no $file"
done
for file in body.png shirt.png skirt.png hat.png; do
  [ -s "$folder/sample/layers/$file" ] || fail "the sample doll has no layers/$file"
done
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
cp -r "$folder/sample" "$scratch/linux-sample"

# --- README.txt's workflow as a .bat file, under wine ---------------------------
# The block of indented commands that begins with `cd sample`; in a .bat file
# the for command's %p is written %%p, and every command's failure ends it.
tr -d '\r' <"$folder/README.txt" |
  awk '/^    cd sample$/ { on = 1 } on && !/^    / { exit } on { sub(/^    /, ""); print }' >"$scratch/workflow"
[ "$(wc -l <"$scratch/workflow")" -ge 5 ] || fail "README.txt has no workflow beginning with cd sample"
{
  while IFS= read -r command; do
    printf '%s\r\nif errorlevel 1 exit /b 1\r\n' "$(printf '%s' "$command" | sed 's/%\([a-z]\)\b/%%\1/g')"
  done <"$scratch/workflow"
} >"$folder/workflow.bat"

mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
# Every program answers --help from the folder with a usage text naming it.
for program in $exes; do
  status=0
  (cd "$folder" && timeout 60 wine "$program.exe" --help </dev/null) >"$scratch/help" 2>/dev/null || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 255 ]; then
    fail "$program.exe --help: exit status $status under wine"
  fi
  grep -qi usage "$scratch/help" && grep -qi "$program" "$scratch/help" ||
    fail "$program.exe --help prints no usage naming the program under wine"
done
status=0
(cd "$folder" && timeout 300 wine cmd /c workflow.bat </dev/null) >"$scratch/workflow.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  fail "the workflow of README.txt ended with status $status under wine:"
  tail -20 "$scratch/workflow.log"
fi
grep -E 'Abnormal|over standerd|This file is not|ERROR|ABORT' "$scratch/workflow.log" &&
  fail "a program of the workflow reported a fault"
[ "$(head -c 8 "$folder/sample/body-preview.png" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "the workflow drew no body-preview.png"

# --- The same pictures through the Linux programs -------------------------------
(
  cd "$scratch/linux-sample" && bin="$scratch/linux/bin" &&
    "$bin/quim" /TC <doll.txt >/dev/null &&
    for p in body shirt skirt hat; do "$bin/zarn" /C3 /F "$p" >/dev/null || exit 1; done &&
    "$bin/quim" /TC <ribbon.txt >/dev/null &&
    "$bin/zarn" /C250 /F ribbon >/dev/null &&
    cd layers && "$bin/mkdoll" body.png shirt.png skirt.png hat.png >/dev/null
) || fail "the Linux programs failed on the sample doll"
made=$(cd "$folder/sample" && ls *.CEL *.KCF 2>/dev/null | sort)
[ "$made" = "$(cd "$scratch/linux-sample" && ls *.CEL *.KCF 2>/dev/null | sort)" ] ||
  fail "the workflow under wine wrote [$(echo $made)], the Linux programs [$(cd "$scratch/linux-sample" && echo *.CEL *.KCF)]"
for file in DOLL.KCF body.CEL; do
  [[ " $(echo $made) " == *" $file "* ]] || fail "the workflow under wine wrote no $file"
done
for file in $made; do
  cmp -s "$folder/sample/$file" "$scratch/linux-sample/$file" || fail "$file under wine differs from the Linux programs' $file"
done
# mkdoll's doll of the layers: the same bytes from both systems.
for file in doll.kcf body.cel shirt.cel skirt.cel hat.cel doll.cnf doll-preview.png; do
  cmp -s "$folder/sample/layers/$file" "$scratch/linux-sample/layers/$file" ||
    fail "layers/$file under wine differs from the Linux programs' (or is missing)"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the Windows zip $(basename "$zip"): all checks passed"
