#!/usr/bin/env bash
# Builds KALVO with its tests and benchmarks into build/ and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
BUILD_TYPE=$( [ -f build/CMakeCache.txt ] && sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' build/CMakeCache.txt || true )
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
# KALVO_JOBS sets the parallel build and test jobs (default: the cores, as
# far as the memory holds them, scripts/jobs.sh).
JOBS="$(scripts/jobs.sh)"
cmake --build build -j "$JOBS"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS" "$@"
# The fuzz targets, 20 seconds each, when clang is there (not when only some
# tests were asked for).
if [ $# -eq 0 ] && command -v clang++ >/dev/null; then cd .. && scripts/fuzz.sh 20; fi
