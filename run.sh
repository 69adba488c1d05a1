#!/usr/bin/env bash
# Builds KALVO (Release) into build/ and starts it. What a user runs is
# built (the program, its two libraries, kalvo-rip, kalvo-mkdisc, the man
# pages), so `cmake --install build` works right after; ./test.sh builds
# the tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# KALVO_JOBS sets the parallel build jobs (default: the cores, as far as
# the memory holds them, scripts/jobs.sh).
cmake --build build -j "$(scripts/jobs.sh)" --target kalvo_programs
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "KALVO needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set (try: xvfb-run ./run.sh)." >&2
  exit 1
fi
exec build/bin/kalvo "$@"
