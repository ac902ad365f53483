#!/usr/bin/env bash
# The manual pages as a sysop meets them: each renders without a single warning, through groff
# with every warning on and through man's own pipeline, and its NAME line is one that mandb can
# index for whatis and apropos.
#
# Usage: install_man_pages.sh PAGE.1...
# Exit status 77 (skipped) when groff is missing.
set -euo pipefail

command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for page in "$@"; do
  name=$(basename "$page" .1)
  [ -f "$page" ] || { fail "$page is missing"; continue; }

  # The title line names the program in upper case and section 1, as `man -k` lists it.
  title=$(grep -m1 '^\.TH ' "$page" || true)
  [[ "$title" == ".TH ${name^^} 1 "* ]] || fail "$page: title line is '$title'"

  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: groff warns:"$'\n'"$warnings"

  if man --version >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: man warns:"$'\n'"$warnings"
  fi

  if command -v lexgrog >/dev/null; then
    whatis=$(lexgrog "$page" 2>&1 || true)
    [[ "$whatis" == *": \"$name - "?*'"' ]] || fail "$page: mandb reads its NAME line as: $whatis"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "manual pages render cleanly: $*"
