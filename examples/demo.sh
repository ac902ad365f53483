#!/usr/bin/env bash
# Runs both programs on a fresh copy of the sample board in examples/board/ and shows what they
# print and what they do to the board's lists:
#
#   1. tiklog C:\MAX\MAX.LOG 52   counts at the end of each list line, at column 52
#   2. tikflip C:\MAX             those counts moved after the file names
#   3. tiklog C:\MAX\MAX.LOG 0    the counts after the file names raised
#
# Builds the programs first (the "default" preset, in build/) when needed. Works from any
# directory. The copy of the board is removed afterwards; `demo.sh --keep` leaves it for a look.
# Exits non-zero when the build or a program run fails.
set -euo pipefail

keep=no
if [ "${1:-}" = "--keep" ]; then keep=yes; fi

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$source_dir/build"
tiklog="$build_dir/tiklog/tiklog"
tikflip="$build_dir/tikflip/tikflip"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tik-demo.XXXXXX")
if [ "$keep" = no ]; then trap 'rm -rf "$scratch"' EXIT; fi

heading() { printf '\n== %s\n' "$*"; }

# --- Build -------------------------------------------------------------------------------------
heading "Building tiklog and tikflip in $build_dir"
(
  cd "$source_dir"
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then cmake --preset default; fi
  cmake --build --preset default --target tiklog tikflip
) > "$scratch/build.log" 2>&1 || {
  cat "$scratch/build.log"
  echo "demo: the build failed" >&2
  exit 1
}
echo "done"

# --- The board ---------------------------------------------------------------------------------
# The board's drive C: is the copy's c/ directory, as a DOS emulator would mount it.
board="$scratch/board"
mkdir "$board"
cp -R "$source_dir/examples/board/." "$board/"
export TIK_DRIVE_C="$board/c"
cd "$board"

# The lists as a DOS screen shows them: CR LF ends as plain line ends, the CP437 box drawing as
# the same characters in UTF-8, and a Ctrl-Z that ends a list as "^Z".
show() {
  sed -e 's/\r$//' -e 's/\x1a/^Z/g' "$1" | iconv -f CP437 -t UTF-8 2>/dev/null || cat "$1"
}

# Every FILES.BBS and FILES.BAK of the board, whatever their letter case, as host paths below
# the drive root.
lists() {
  (cd "$TIK_DRIVE_C" && find . -type f \( -iname FILES.BBS -o -iname FILES.BAK \) | sed 's|^\./||' | sort)
}

# Keeps a shown copy of every list in $1, to compare with after the next run.
snapshot() {
  local dir="$scratch/$1" name
  mkdir -p "$dir"
  while IFS= read -r name; do
    mkdir -p "$dir/$(dirname "$name")"
    show "$TIK_DRIVE_C/$name" > "$dir/$name"
  done < <(lists)
}

# Shows how each list changed between two snapshots: a diff for a list that changed, one line
# for a list that appeared, went or stayed as it was.
changes() {
  local before="$scratch/$1" after="$scratch/$2" name
  while IFS= read -r name; do
    if [ ! -f "$before/$name" ]; then
      echo "new:       c/$name"
    elif [ ! -f "$after/$name" ]; then
      echo "erased:    c/$name"
    elif cmp -s "$before/$name" "$after/$name"; then
      echo "unchanged: c/$name"
    else
      diff -u --label "c/$name (before)" --label "c/$name (after)" \
        "$before/$name" "$after/$name" || true
    fi
  done < <( (cd "$before" && find . -type f; cd "$after" && find . -type f) | sed 's|^\./||' | sort -u)
}

run() {
  local status=0
  printf '\n$ %s\n' "$*"
  "$@" > "$scratch/console" || status=$?
  tr -d '\r' < "$scratch/console"
  echo "(exit code $status)"
  if [ "$status" -ne 0 ]; then
    echo "demo: $(basename "$1") failed with exit code $status" >&2
    exit "$status"
  fi
}

heading "The sample board, copied to $board (drive C: is $TIK_DRIVE_C)"
while IFS= read -r name; do
  printf '\n--- c/%s\n' "$name"
  show "$TIK_DRIVE_C/$name"
done < <(lists)
snapshot 0

heading "1. tiklog: the log's downloads counted at the end of each line (column 52)"
run "$tiklog" 'C:\MAX\MAX.LOG' 52
snapshot 1
echo
changes 0 1

heading "2. tikflip: every area of AREAS.CTL converted to counts after the file name;"
echo "   each old list is kept as FILES.BAK"
run "$tikflip" 'C:\MAX'
snapshot 2
echo
changes 1 2

heading "3. tiklog: the same log counted again, now after the file names (column 0);"
echo "   tiklog erases the FILES.BAK of every directory it works on"
run "$tiklog" 'C:\MAX\MAX.LOG' 0
snapshot 3
echo
changes 2 3

heading "Done"
if [ "$keep" = yes ]; then
  echo "The board after the three runs is in $board"
else
  echo "Run examples/demo.sh --keep to keep the board for a look."
fi
