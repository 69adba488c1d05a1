#!/usr/bin/env bash
# scripts/jobs.sh on machines of a given size: cores, available memory in kB
# and the jobs expected; KALVO_JOBS wins over both.
set -euo pipefail
JOBS=$1
fail=0
while read -r cores kb expected what; do
  got=$(env -u KALVO_JOBS "$JOBS" "$cores" "$kb")
  [ "$got" = "$expected" ] || { echo "$what: $cores cores, $kb kB: $got jobs, not $expected" >&2; fail=1; }
done <<'CASES'
4 32000000 4 cores-bound
64 4000000 2 many-cores-little-memory
16 24000000 15 one-job-short-of-the-cores
8 1000000 1 less-than-one-compiler
2 1536000 1 exactly-one-compiler
CASES
got=$(KALVO_JOBS=7 "$JOBS")
[ "$got" = 7 ] || { echo "KALVO_JOBS=7 gives $got" >&2; fail=1; }
got=$(env -u KALVO_JOBS "$JOBS")
[ "$got" -ge 1 ] && [ "$got" -le "$(nproc)" ] || { echo "this machine: $got jobs" >&2; fail=1; }
exit $fail
