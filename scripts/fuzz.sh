#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each over its
# committed corpus with its dictionary for SECONDS (default 20). New inputs
# go to build-fuzz/corpus/<target>/, not into the committed corpus. Any
# crash, sanitizer report or failed check fails the script; the crashing
# input is left in build-fuzz/crashes/.
#   scripts/fuzz.sh [SECONDS]     e.g. scripts/fuzz.sh 3600 for a long run
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-20}"
JOBS="$(scripts/jobs.sh)"   # KALVO_JOBS, or the cores as far as the memory holds them
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$JOBS"

# target -> folder with corpus/ and <folder>.dict
TARGETS=(
  "fuzz_cdtext cdtext" "fuzz_cdtext_fixcrc cdtext"
  "fuzz_cuesheet cuesheet" "fuzz_virtual_ini virtualini" "fuzz_profile profile"
  "fuzz_drive_answers drive" "fuzz_drive_answers_sg drive" "fuzz_wav wav" "fuzz_settings settings"
  "fuzz_naming naming" "fuzz_accuraterip accuraterip"
  "fuzz_musicbrainz musicbrainz"
)
mkdir -p build-fuzz/crashes
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
run_one() {   # run_one <target> <folder>
  local t="$1" dir="tests/fuzz/$2" work="build-fuzz/corpus/$1"
  [ -x "build-fuzz/$t" ] || return 0
  mkdir -p "$work"
  local dict=()
  [ -f "$dir/$2.dict" ] && dict=(-dict="$dir/$2.dict")
  if ! "build-fuzz/$t" "${dict[@]}" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/crashes/$t-" -print_final_stats=1 \
      "$work" "$dir/corpus" >"build-fuzz/$t.log" 2>&1; then
    echo "FAIL $t (see build-fuzz/$t.log)"
    tail -40 "build-fuzz/$t.log"
    return 1
  fi
  local runs cov ft
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$t.log")
  cov=$(grep -o 'cov: [0-9]*' "build-fuzz/$t.log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "build-fuzz/$t.log" | tail -1 | cut -d' ' -f2)
  printf '%-24s %10s executions  %6s edges  %6s features\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}"
}
# At most JOBS targets at a time.
pids=()
names=()
for entry in "${TARGETS[@]}"; do
  read -r t dir <<<"$entry"
  run_one "$t" "$dir" &
  pids+=($!)
  names+=("$t")
  if [ ${#pids[@]} -ge "$JOBS" ]; then
    wait "${pids[0]}" || failed+=("${names[0]}")
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}" >&2
  exit 1
fi
