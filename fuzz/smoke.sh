#!/usr/bin/env bash
# A short run of every fuzz target over a copy of its seed corpus (the repository is never
# written). Builds build-fuzz with clang, libFuzzer and ASan+UBSan first. Exits non-zero when any
# target breaks a property, crashes or leaks; exits 0 with a note when clang++ is missing.
#
#   fuzz/smoke.sh                        5 seconds per target
#   TIK_FUZZ_SECONDS=300 fuzz/smoke.sh   a longer run
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ > /dev/null; then
  echo "fuzz smoke run skipped: clang++ is not installed"
  exit 0
fi

build=${TIK_FUZZ_BUILD:-build-fuzz}
seconds=${TIK_FUZZ_SECONDS:-5}
targets=(text_file log_line counter_field fix_line settings history list_run)

CC=clang CXX=clang++ cmake -G Ninja -S . -B "$build" -DTIK_FUZZ=ON -DBUILD_TESTING=OFF \
  -DTIK_WERROR=ON > /dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzzer}" > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  cp -r "fuzz/corpus/$target" "$work/$target"
  log="$work/$target.log"
  if ! "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
      -artifact_prefix="$work/$target-" "$work/$target" > "$log" 2>&1; then
    echo "$target: FAILED"
    grep -v -e '^#' -e '^INFO:' "$log" | tail -n 40
    for input in "$work/$target"-*; do
      [ -e "$input" ] || continue
      mkdir -p "$build/findings"
      cp "$input" "$build/findings/"
      echo "input kept as $build/findings/$(basename "$input"); replay: $build/fuzz/${target}_fuzzer <input>"
    done
    exit 1
  fi
  echo "$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
done
