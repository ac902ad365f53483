#!/usr/bin/env bash
# The Debian package, checked from outside: built with cpack from a built tree, its control
# fields and file list read with dpkg-deb, then unpacked into a scratch root whose programs must
# run a board exactly as the programs of the build tree do.
#
# The board is the sample board in examples/board/ (drive C: at examples/board/c, the log in
# C:\MAX\MAX.LOG, AREAS.CTL in C:\MAX) when it is there, else a small one made here. Both get
# the nightly sequence: tiklog at column 52, tikflip, tiklog at column 0.
#
# Usage: install_package.sh CPACK BUILD_DIR SOURCE_DIR TIKLOG TIKFLIP VERSION
# Exit status 77 (skipped) when a Debian tool is missing.
set -euo pipefail

cpack=$1 build=$2 source=$3 version=$6
built_tiklog=$(realpath "$4") built_tikflip=$(realpath "$5")

for tool in dpkg dpkg-deb dpkg-shlibdeps file gzip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --- The package -------------------------------------------------------------------------------

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" \
    >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$scratch/pkg/tik_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  ls -l "$scratch/pkg"
  echo "FAIL: no $(basename "$deb") (apt install ./tik_*.deb must find it)"
  exit 1
fi

# --- Control fields ----------------------------------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }
while read -r name value; do
  got=$(field "$name")
  [ "$got" = "$value" ] || fail "$name is '$got', expected '$value'"
done <<EOF
Package tik
Version $version
Section utils
Priority optional
Architecture $arch
EOF
[[ "$(field Maintainer)" =~ ^[^\<\>]+\ \<[^@\<\>]+@example\.org\>$ ]] ||
  fail "Maintainer is '$(field Maintainer)'"
# Computed by dpkg-shlibdeps from the programs themselves, so it carries a minimum version.
[[ "$(field Depends)" =~ (^|,\ )libc6\ \(\>=\ [0-9] ]] || fail "Depends is '$(field Depends)'"
# A synopsis, then an extended description whose lines start with a blank; none over 80
# characters, as apt and dselect show them.
description=$(field Description)
synopsis=$(head -n 1 <<<"$description")
[ -n "$synopsis" ] || fail "the description has no synopsis"
[ "$(wc -l <<<"$description")" -ge 2 ] || fail "the description has no extended part"
awk 'NR > 1 && !/^ / { exit 1 } length > 80 { exit 1 }' <<<"$description" ||
  fail "badly formed description:"$'\n'"$description"

# --- Contents ----------------------------------------------------------------------------------

listing=$(dpkg-deb -c "$deb")
owners=$(awk '{ print $2 }' <<<"$listing" | sort -u)
[ "$owners" = "root/root" ] || fail "entries not owned by root/root: $owners"
# Everything but directories, with its mode: exactly these files and nothing else.
files=$(awk '$1 !~ /^d/ { print $1, $6 }' <<<"$listing" | sort -k 2)
expected_files="-rwxr-xr-x ./usr/bin/tikflip
-rwxr-xr-x ./usr/bin/tiklog
-rwxr-xr-x ./usr/bin/tiktop
-rw-r--r-- ./usr/share/doc/tik/LICENSE
-rw-r--r-- ./usr/share/doc/tik/README.md
-rw-r--r-- ./usr/share/doc/tik/copyright
-rw-r--r-- ./usr/share/man/man1/tikflip.1.gz
-rw-r--r-- ./usr/share/man/man1/tiklog.1.gz
-rw-r--r-- ./usr/share/man/man1/tiktop.1.gz"
[ "$files" = "$expected_files" ] ||
  fail "package contents differ:"$'\n'"$(diff <(echo "$expected_files") <(echo "$files") || true)"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for page in tiklog tikflip tiktop; do
  compressed=$root/usr/share/man/man1/$page.1.gz
  if gzip -t "$compressed" 2>/dev/null; then
    gzip -dc "$compressed" | cmp -s - "$source/man/$page.1" || fail "$page.1.gz is not man/$page.1"
  else
    fail "$page.1.gz is not gzip-compressed"
  fi
done
cmp -s "$root/usr/share/doc/tik/LICENSE" "$source/LICENSE" || fail "share/doc/tik/LICENSE differs"
cmp -s "$root/usr/share/doc/tik/README.md" "$source/doc/README.installed.md" ||
  fail "share/doc/tik/README.md is not doc/README.installed.md"
# An installed system has no repository: its README may send the reader to none of its files.
if grep -nE 'examples/|demo\.sh|--preset|--workflow|cmake|build/' "$root/usr/share/doc/tik/README.md"; then
  fail "the installed README refers to the repository"
fi
grep -qF "$(sed -n 3p "$source/LICENSE")" "$root/usr/share/doc/tik/copyright" ||
  fail "the copyright file does not carry the license"
for program in tiklog tikflip tiktop; do
  kind=$(file -b "$root/usr/bin/$program")
  [[ "$kind" == ELF*", stripped"* ]] || fail "usr/bin/$program is: $kind"
  # An installed program never looks for libraries in the build tree.
  if command -v readelf >/dev/null && readelf -d "$root/usr/bin/$program" | grep -qE 'RPATH|RUNPATH'
  then
    fail "usr/bin/$program carries a library search path"
  fi
done

# --- The unpacked programs at work -------------------------------------------------------------

installed_tiklog=$root/usr/bin/tiklog
installed_tikflip=$root/usr/bin/tikflip

# Without parameters: the banner, the usage text, exit status 6.
for program in tiklog tikflip tiktop; do
  status=0
  "$root/usr/bin/$program" >"$scratch/usage" || status=$?
  banner=$(head -n 1 "$scratch/usage")
  [ "$status" -eq 6 ] || fail "$program without parameters ended with $status, expected 6"
  [[ "$banner" == "${program^^}  version "* ]] || fail "$program banner is '$banner'"
done

board=$source/examples/board
if [ -f "$board/c/MAX/MAX.LOG" ] && [ -f "$board/c/MAX/AREAS.CTL" ]; then
  echo "board: examples/board"
  made_here=no
else
  echo "board: a small one made here (examples/board/c/MAX has no MAX.LOG and AREAS.CTL yet)"
  made_here=yes
  board=$scratch/small-board
  mkdir -p "$board/c/MAX" "$board/c/FILE/UTIL"
  printf '%s\r\n' \
    '= 14 Dec 21:05:47 MAX  DL-Z C:\FILE\UTIL\PKZ204G.EXE' \
    '= 14 Dec 21:41:53 MAX  DL-D c:\file\util\fv153.zip' \
    '= 14 Dec 21:52:40 MAX  UL-Z C:\FILE\UTIL\NEWUP.ZIP' \
    '+ 15 Dec 03:25:31 BINK Sent-Z/32 C:\FILE\UTIL\PKZ204G.EXE' \
    >"$board/c/MAX/MAX.LOG"
  printf '%s\r\n' 'Area 1' '        Download        C:\FILE\UTIL\' 'End Area' \
    >"$board/c/MAX/AREAS.CTL"
  printf '%s\r\n' 'PKZ204G.EXE  PKZIP 2.04g, self-extracting' 'FV153.ZIP    File viewer' \
    >"$board/c/FILE/UTIL/files.bbs"
fi

# Runs the nightly sequence with the programs $1 and $2 on a fresh copy of the board in $3;
# the console of every run, and its exit status, go to $3.console.
run_board() {
  local tiklog=$1 tikflip=$2 copy=$3
  cp -a "$board" "$copy"
  (
    set +e
    cd "$copy"
    export TIK_DRIVE_C=$copy/c
    # The sequence counts one log twice, and the two copies' states would differ in their
    # inodes and times: no state is kept.
    "$tiklog" --no-state 'C:\MAX\MAX.LOG' 52
    echo "exit $?"
    "$tikflip" 'C:\MAX'
    echo "exit $?"
    "$tiklog" --no-state 'C:\MAX\MAX.LOG' 0
    echo "exit $?"
  ) >"$copy.console" 2>&1
  # Standard error names host paths, which differ between the two copies.
  sed -i "s|$copy|BOARD|g" "$copy.console"
}
run_board "$installed_tiklog" "$installed_tikflip" "$scratch/installed"
run_board "$built_tiklog" "$built_tikflip" "$scratch/built"

[ "$(grep -c '^exit 0$' "$scratch/installed.console")" -eq 3 ] ||
  fail "a run of the installed programs failed:"$'\n'"$(cat "$scratch/installed.console")"
grep -q '^       Incremented successfully' "$scratch/installed.console" ||
  fail "the installed tiklog counted nothing:"$'\n'"$(cat "$scratch/installed.console")"
cmp -s "$scratch/installed.console" "$scratch/built.console" ||
  fail "the console differs from the build tree's programs:"$'\n'"$(
    diff "$scratch/built.console" "$scratch/installed.console" || true)"
diff -r "$scratch/built" "$scratch/installed" >"$scratch/board.diff" 2>&1 ||
  fail "the board differs from the build tree's programs:"$'\n'"$(cat "$scratch/board.diff")"

if [ "$made_here" = yes ]; then
  # Two downloads and a mailer send of PKZ204G.EXE, one download of FV153.ZIP; the upload line
  # counts nothing. Counted once in the end form, moved, counted again in the start form.
  expected=$'PKZ204G.EXE  <  4>PKZIP 2.04g, self-extracting\r\nFV153.ZIP    <  2>File viewer\r\n'
  ls "$scratch/installed/c/FILE/UTIL" >"$scratch/listing"
  [ "$(cat "$scratch/listing")" = "files.bbs" ] ||
    fail "the area holds: $(tr '\n' ' ' <"$scratch/listing")"
  [ "$(cat "$scratch/installed/c/FILE/UTIL/files.bbs"; echo .)" = "$expected." ] ||
    fail "files.bbs is:"$'\n'"$(cat -A "$scratch/installed/c/FILE/UTIL/files.bbs")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb") holds the right files and runs the board"
