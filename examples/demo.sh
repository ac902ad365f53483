#!/usr/bin/env bash
# Runs the programs on fresh copies of the two sample boards and shows what they print and what
# they do to the boards' lists.
#
# The DOS board in examples/board/, under emulation (drive C: mapped to the copy):
#   0. tiklog --dry-run ...       what step 1 would change, with nothing written
#   1. tiklog C:\MAX\MAX.LOG 52   counts at the end of each list line, at column 52
#   2. tikflip C:\MAX             those counts moved after the file names
#   3. tiklog --recount C:\MAX\MAX.LOG 0   the same log counted again (the state beside it
#      would say it is counted), the counts after the file names raised
#   4. tiktop C:\MAX C:\MAX\TOPDL.BBS /N10 [/A]   the bulletin of the most downloaded files
#   4b. a week of nights (TIK_TODAY stands for each night's date): tiklog counts the night's log,
#      then tiktop writes the all-time bulletin, the week's (/W7) and the week's web page (--html)
# The board running natively on Linux in examples/linux-board/ (its /srv/bbs), LF line ends and
# host paths, the same three runs on the copy's absolute paths (5 to 7), a check that every line
# end and every description survived them, and its bulletin (8).
#
# After each run, a few lines say what the odd-looking results are and why.
#
# Builds the programs first (the "default" preset, in build/) when needed. Works from any
# directory. The copies are removed afterwards; `demo.sh --keep` leaves them for a look.
# Exits non-zero when the build or a program run fails, or when a native list lost anything.
set -euo pipefail

keep=no
if [ "${1:-}" = "--keep" ]; then keep=yes; fi

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$source_dir/build"
tiklog="$build_dir/tiklog/tiklog"
tikflip="$build_dir/tikflip/tikflip"
tiktop="$build_dir/tiktop/tiktop"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tik-demo.XXXXXX")
native=""
cleanup() { rm -rf "$scratch" ${native:+"$native"}; }
if [ "$keep" = no ]; then trap cleanup EXIT; fi

heading() { printf '\n== %s\n' "$*"; }

# --- Build -------------------------------------------------------------------------------------
heading "Building tiklog, tikflip and tiktop in $build_dir"
(
  cd "$source_dir"
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then cmake --preset default; fi
  cmake --build --preset default --target tiklog tikflip tiktop
) > "$scratch/build.log" 2>&1 || {
  cat "$scratch/build.log"
  echo "demo: the build failed" >&2
  exit 1
}
echo "done"

# --- Showing a board ---------------------------------------------------------------------------
# `root` is the host directory of the board being shown; `label` is how its paths are shown.
root=""
label=""

# The lists as a DOS screen shows them: CR LF ends as plain line ends, the CP437 box drawing as
# the same characters in UTF-8, and a Ctrl-Z that ends a list as "^Z".
show() {
  sed -e 's/\r$//' -e 's/\x1a/^Z/g' "$1" | iconv -f CP437 -t UTF-8 2>/dev/null || cat "$1"
}

# Every FILES.BBS and FILES.BAK of the board, whatever their letter case, as host paths below
# its root.
lists() {
  (cd "$root" && find . -type f \( -iname FILES.BBS -o -iname FILES.BAK \) | sed 's|^\./||' | sort)
}

# Keeps a shown copy of every list in $1, to compare with after the next run.
snapshot() {
  local dir="$scratch/$1" name
  mkdir -p "$dir"
  while IFS= read -r name; do
    mkdir -p "$dir/$(dirname "$name")"
    show "$root/$name" > "$dir/$name"
  done < <(lists)
}

# Shows how each list changed between two snapshots: a diff for a list that changed, one line
# for a list that appeared, went or stayed as it was.
changes() {
  local before="$scratch/$1" after="$scratch/$2" name
  while IFS= read -r name; do
    if [ ! -f "$before/$name" ]; then
      echo "new:       $label$name"
    elif [ ! -f "$after/$name" ]; then
      echo "erased:    $label$name"
    elif cmp -s "$before/$name" "$after/$name"; then
      echo "unchanged: $label$name"
    else
      diff -u --label "$label$name (before)" --label "$label$name (after)" \
        "$before/$name" "$after/$name" || true
    fi
  done < <( (cd "$before" && find . -type f; cd "$after" && find . -type f) | sed 's|^\./||' | sort -u)
}

# Runs a program, showing its console (standard output), then what it told on standard error.
run() {
  local status=0
  printf '\n$ %s\n' "$*"
  "$@" > "$scratch/console" 2> "$scratch/errors" || status=$?
  tr -d '\r' < "$scratch/console"
  echo "(exit code $status; standard error follows)"
  show "$scratch/errors" | sed 's/^/  | /'
  if [ "$status" -ne 0 ]; then
    echo "demo: $(basename "$1") failed with exit code $status" >&2
    exit "$status"
  fi
}

# A word about an odd-looking result, what it is and why: each argument is one line.
note() {
  printf '  * %s\n' "$1"
  shift
  if [ $# -gt 0 ]; then printf '    %s\n' "$@"; fi
}

# --- The DOS board -----------------------------------------------------------------------------
# The board's drive C: is the copy's c/ directory, as a DOS emulator would mount it.
board="$scratch/board"
mkdir "$board"
cp -R "$source_dir/examples/board/." "$board/"
export TIK_DRIVE_C="$board/c"
cd "$board"
root="$TIK_DRIVE_C"
label="c/"

heading "The sample board, copied to $board (drive C: is $TIK_DRIVE_C)"
while IFS= read -r name; do
  printf '\n--- c/%s\n' "$name"
  show "$TIK_DRIVE_C/$name"
done < <(lists)
snapshot 0

heading "0. tiklog --dry-run: step 1 done in memory; standard error tells each line that"
echo "   would change, and nothing on the disk changes"
run "$tiklog" --dry-run 'C:\MAX\MAX.LOG' 52
snapshot 0-after-dry-run
if diff -r "$scratch/0" "$scratch/0-after-dry-run" > /dev/null; then
  echo "The board is as it was."
else
  echo "demo: the dry run changed the board" >&2
  exit 1
fi

heading "1. tiklog: the log's downloads counted at the end of each line (column 52)"
run "$tiklog" 'C:\MAX\MAX.LOG' 52
snapshot 1
echo
changes 0 1
echo
echo "Worth a word:"
note "README.1ST counts twice: a Maximus and an Opus display line; /D would leave them out."
note "PKZ204G.EXE counts twice: a caller's download (DL-) and a mailer's send (Sent-)."
note "QEDIT30.ZIP was uploaded (UL-), not downloaded: that line counts nothing."
note "DOOM12.ZIP: its area C:\MAX\FILE\RETIRED\ is gone, so the directory is reported missing."
note "LHA213.EXE: its path is too long to name its list in 64 characters; it is passed over."
note "BULLETIN.TXT was displayed, but the NEWUP list has no line for it: nothing to raise."
note "ALLFILES.ZIP: a file request served from C:\FILES\FREQ\, which is no directory of this board."
note "2C4E0A11.PKT: a mail bundle sent from the mailer's outbound directory, which has no list."
note "TETRIS.ZIP's field stands further right: a tab is no blank, so its name area runs on to" \
  "the first real blank, and the field moves right by as much."
note "The GAMES list ended with a Ctrl-Z (^Z); lists are written without one."
note "The NEWUP list is spelled files.bbs on the host; the log's FILES.BBS finds it, and the" \
  "rewritten list keeps that spelling."

heading "2. tikflip: every area of AREAS.CTL converted to counts after the file name;"
echo "   each old list is kept as FILES.BAK"
run "$tikflip" 'C:\MAX'
snapshot 2
echo
changes 1 2
echo
echo "Worth a word:"
note "The heading of the GAMES list got a field <  0>: every line that does not begin with a" \
  "blank or \"-\" is taken as a file entry. Begin headings with a blank before running tikflip."
note "TETRIS.ZIP's field landed after \"Tetris\": a tab is no blank, so the name area runs to the" \
  "first real blank. Put blanks, not a tab, between a name and its description."
note "SOLITAIR.ZIP and QEDIT30.ZIP had no count: they get <  0>. The /b flag of QEDIT30.ZIP now" \
  "follows the field."
note "Each area keeps its old list as FILES.BAK; the next tiklog run erases it."

heading "3. tiklog: the same log counted again, now after the file names (column 0);"
echo "   tiklog erases the FILES.BAK of every directory it works on"
run "$tiklog" --recount 'C:\MAX\MAX.LOG' 0
snapshot 3
echo
changes 2 3
echo
echo "Worth a word:"
note "tiklog keeps the state of the log beside it (.MAX.LOG.tik-state): run again, it goes on" \
  "after the last line it handled. --recount counts the whole log again, as here, and raises" \
  "every count a second time; on a real board each download is counted once."
note "The GAMES heading's field stays at <  0>: no file of that name is ever downloaded."

heading "4. tiktop: the bulletin of the most downloaded files, plain and in ANSI colours"
run "$tiktop" 'C:\MAX' 'C:\MAX\TOPDL.BBS' /N10
show "$TIK_DRIVE_C/MAX/TOPDL.BBS"
run "$tiktop" 'C:\MAX' 'C:\MAX\TOPDL.ANS' /N10 /A
show "$TIK_DRIVE_C/MAX/TOPDL.ANS"
echo
echo "Worth a word:"
note "The heading line of the GAMES list carries a field since tikflip: it counts as an entry" \
  "with the count 0, like any file, and ranks last."

heading "4b. A week on the board: the nightly event, with TIK_TODAY standing for each night"
echo "Each night tiklog counts that night's log, then tiktop writes the all-time bulletin, the"
echo "week's (/W7) and the week's web page (--html). The history of counts that /W reckons from"
echo "is C:\\MAX\\TOPDL.HIS here (--history=), shared by the week's bulletin and page."
# One night: its date, then the files downloaded that night (a name may come more than once).
night() {
  local day=$1 log
  shift
  log="C:\\MAX\\N${day//-/}.LOG"
  {
    printf '+ %s 21:00:02 MAX  Begin, v3.01 (task=1)\r\n' "$day"
    for file in "$@"; do printf '= %s 21:05:47 MAX  DL-Z %s\r\n' "$day" "$file"; done
  } > "$TIK_DRIVE_C/MAX/N${day//-/}.LOG"
  export TIK_TODAY=$day
  if [ $# -gt 0 ]; then run "$tiklog" "$log" 0 > /dev/null; fi
  run "$tiktop" 'C:\MAX' 'C:\MAX\TOPDL.BBS' /N10 > /dev/null
  run "$tiktop" 'C:\MAX' 'C:\MAX\WEEK.BBS' /N10 /W7 '--history=C:\MAX\TOPDL.HIS'
  run "$tiktop" 'C:\MAX' 'C:\MAX\WEEK.HTM' /N10 /W7 '--history=C:\MAX\TOPDL.HIS' --html > /dev/null
  printf '\n--- the week'"'"'s bulletin on %s\n' "$day"
  show "$TIK_DRIVE_C/MAX/WEEK.BBS"
}
tetris='C:\MAX\FILE\GAMES\TETRIS.ZIP'
nethack='C:\MAX\FILE\GAMES\NETHACK3.ZIP'
fv='C:\MAX\FILE\UTIL\FV153.ZIP'
night 2026-12-14
night 2026-12-15 "$tetris" "$tetris" "$tetris" "$fv"
night 2026-12-16 "$tetris" "$tetris" "$nethack"
echo
echo "(2026-12-17: the board was down; nobody ran anything.)"
night 2026-12-18 "$tetris" "$nethack" "$nethack"
night 2026-12-18
night 2026-12-21 "$fv" "$nethack"
printf '\n--- the all-time bulletin on 2026-12-21\n'
show "$TIK_DRIVE_C/MAX/TOPDL.BBS"
printf '\n--- the week'"'"'s web page (WEEK.HTM), its table rows\n'
grep '^<tr><td' "$TIK_DRIVE_C/MAX/WEEK.HTM" | sed -e 's/<[^>]*>/ /g' -e 's/  */ /g'
unset TIK_TODAY
echo
echo "Worth a word:"
note "The first night has no earlier record: the week's bulletin says so and ranks all time." \
  "Until a record is 7 days old, the heading says since when it counts."
note "The night of the 17th was skipped and the 18th was run twice: neither changes a count." \
  "On the 21st the week runs from the record of the 14th: TETRIS.ZIP leads the week, though" \
  "the all-time bulletin still puts the old archivers first."
note "The history holds only the counts that changed, by night, for 35 days; it lies beside" \
  "the page only if you put it there: a history in a web root is published with the page."

# --- The board running natively on Linux -------------------------------------------------------
# On its host the board is /srv/bbs; the copy gets the log and areas.ctl of a board at the
# copy's own place. A list's name holds at most 64 characters, so a long TMPDIR gives way to /tmp.
native_source="$source_dir/examples/linux-board"
native="$scratch/bbs"
if [ ${#native} -gt 33 ]; then native=$(mktemp -d /tmp/tik-bbs.XXXXXX); fi
mkdir -p "$native"
cp -R "$native_source/." "$native/"
for file in max/max.log max/areas.ctl; do
  while IFS= read -r line; do
    printf '%s\n' "${line//\/srv\/bbs/$native}"
  done < "$native_source/$file" > "$native/$file"
done
unset TIK_DRIVE_C
cd "$native"
root="$native"
label=""

# Every list of the board against the board as it came: each line still ended by LF alone, as
# many lines as before, and the same text once the counts and the blanks are left out.
texts() { sed -E -e 's/ :[ 0-9]{2}[0-9]$//' -e 's/<[ 0-9]{2}[0-9]>//' -e 's/ //g' "$1"; }
survived() {
  local name lines crs status=0
  while IFS= read -r name; do
    case "$name" in */files.bbs) ;; *) continue ;; esac
    lines=$(wc -l < "$native/$name")
    crs=$(tr -cd '\r' < "$native/$name" | wc -c)
    if [ "$lines" -eq "$(wc -l < "$native_source/$name")" ] && [ "$crs" -eq 0 ] &&
        cmp -s <(texts "$native_source/$name") <(texts "$native/$name"); then
      echo "whole:     $name: $lines lines, each ended by LF alone, every description as it was"
    else
      echo "DAMAGED:   $name"
      status=1
    fi
  done < <(lists)
  if [ "$status" -ne 0 ]; then
    echo "demo: a list of the native board lost a line end or a description" >&2
    exit 1
  fi
}

heading "The board running natively on Linux (its /srv/bbs), copied to $native"
echo "Lower-case names, lines ended by LF alone, and the log and areas.ctl rewritten to name the"
echo "copy's absolute paths, as Maximus on this host would have logged them."
for name in max/areas.ctl max/max.log; do
  printf '\n--- %s\n' "$name"
  cat "$native/$name"
done
while IFS= read -r name; do
  printf '\n--- %s\n' "$name"
  show "$native/$name"
done < <(lists)
snapshot n0

heading "5. tiklog: counted at the end of each line (column 52); long descriptions stay whole"
run "$tiklog" "$native/max/max.log" 52
snapshot n1
echo
changes n0 n1
echo
survived
echo
echo "Worth a word:"
note "The log names host paths; the messages show them in upper case, as they show DOS names," \
  "and the lists are found whatever their letter case."
note "nethack3.zip and list90h.zip: their descriptions run past column 52 (a size and a date" \
  "before one of them), so the field follows the whole text: no description is cut."
note "doom12.zip: its area file/retired/ is gone, so the directory is reported missing."
note "2c4e0a11.pkt: a mail bundle sent from the mailer's outbound directory, which has no list."

heading "6. tikflip: the areas of areas.ctl converted to counts after the file name"
run "$tikflip" "$native/max"
snapshot n2
echo
changes n1 n2
echo
survived

heading "7. tiklog: counted again after the file names (column 0)"
run "$tiklog" --recount "$native/max/max.log" 0
snapshot n3
echo
changes n2 n3
echo
survived

heading "8. tiktop: the bulletin of the board on Linux"
run "$tiktop" "$native/max" "$native/max/topdl.bbs" /N10
show "$native/max/topdl.bbs"

heading "Done"
if [ "$keep" = yes ]; then
  echo "The boards after the runs are in $board and $native"
else
  echo "Run examples/demo.sh --keep to keep the boards for a look."
fi
