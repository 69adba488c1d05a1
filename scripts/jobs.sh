#!/usr/bin/env bash
# Prints how many build jobs to run: KALVO_JOBS when it is set, otherwise
# one per core, but no more than the available memory holds at about
# 1.5 GB a compiler (so many cores with little memory do not end in a
# killed compiler), and at least one.
# "scripts/jobs.sh CORES AVAILABLE_KB" works it out for the given machine.
set -euo pipefail
if [ $# -eq 0 ] && [ -n "${KALVO_JOBS:-}" ]; then
  echo "$KALVO_JOBS"
  exit 0
fi
cores=${1:-$(nproc)}
available_kb=${2:-$(awk '/^MemAvailable:/ {print $2; exit}' /proc/meminfo 2>/dev/null || true)}
jobs=$cores
if [ -n "$available_kb" ]; then
  by_memory=$((available_kb / 1536000))
  [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
fi
[ "$jobs" -lt 1 ] && jobs=1
echo "$jobs"
