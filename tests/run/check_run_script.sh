#!/usr/bin/env bash
# Runs a copy of run.sh with cmake, the package check and the program
# replaced by recorders, then checks what it asked cmake to build: the
# programs, not the tests and benchmarks, with the jobs asked for.
# Arguments: the source folder and the real build folder.
set -euo pipefail
SRC=$1
BUILD=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$SRC/run.sh" "$work/run.sh"
mkdir -p "$work/scripts" "$work/fake" "$work/build/bin"
cp "$SRC/scripts/jobs.sh" "$work/scripts/jobs.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/deps.sh"
printf '#!/bin/sh\necho "cmake $*" >>"%s/log"\n' "$work" >"$work/fake/cmake"
printf '#!/bin/sh\necho "kalvo $*" >>"%s/log"\n' "$work" >"$work/build/bin/kalvo"
chmod +x "$work/scripts/deps.sh" "$work/fake/cmake" "$work/build/bin/kalvo"

PATH="$work/fake:$PATH" QT_QPA_PLATFORM=offscreen KALVO_JOBS=3 "$work/run.sh" --an-argument
cat "$work/log"

fail=0
build_line=$(grep -n '^cmake --build' "$work/log" | head -1 || true)
start_line=$(grep -n '^kalvo --an-argument$' "$work/log" | head -1 || true)
if [ -z "$build_line" ]; then
  echo "run.sh does not build" >&2; fail=1
elif ! grep -Eq '^cmake --build build -j 3 --target kalvo_programs$' "$work/log"; then
  echo "run.sh does not build the programs with KALVO_JOBS jobs: ${build_line#*:}" >&2; fail=1
fi
if [ -z "$start_line" ] || [ "${start_line%%:*}" -lt "${build_line%%:*}" ]; then
  echo "run.sh does not start the program after the build" >&2; fail=1
fi

# The programs' target holds everything a user runs or installs, and no
# test or benchmark; the default targets hold them too.
if command -v ninja >/dev/null && [ -f "$BUILD/build.ninja" ]; then
  programs=$(ninja -C "$BUILD" -t commands kalvo_programs | grep -oE -- "-o bin/[^ ]+" | sort -u)
  everything=$(ninja -C "$BUILD" -t commands all | grep -oE -- "-o bin/[^ ]+" | sort -u)
  for f in bin/kalvo bin/kalvo-rip bin/kalvo-mkdisc bin/libwnaspi32.so bin/libbladeenc.so; do
    grep -qx -- "-o $f" <<<"$programs" || { echo "not built by run.sh: $f" >&2; fail=1; }
    grep -qx -- "-o $f" <<<"$everything" || { echo "not a default target: $f" >&2; fail=1; }
  done
  if grep -E -- "-o bin/(test_|bench_)" <<<"$programs"; then
    echo "run.sh builds tests or benchmarks" >&2; fail=1
  fi
fi
exit $fail
