#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs it there; then builds the threaded layer tests with
# ThreadSanitizer into build-tsan/ and runs those. Any sanitizer report fails.
#   scripts/sanitize.sh [asan|tsan]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${KALVO_JOBS:-$(nproc)}"
WHAT="${1:-all}"
# The tests that run the layer's worker threads.
TSAN_TARGETS=(test_aspi test_scsi)

configure() {   # configure <dir> <sanitizers>
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_BUILD_BENCH=OFF \
    -DKALVO_SANITIZE="$2" >/dev/null
}

# Suppressions only for what is provably outside our code: the memory Qt's
# platform plugins, fontconfig and glib keep for the life of the process.
write_lsan_suppressions() {
  cat >"$1" <<'SUPP'
# Qt's font database and fontconfig's caches live until exit.
leak:libfontconfig.so
leak:libQt6Gui.so
leak:libQt6Widgets.so
# glib's type system and main-context allocations are never freed.
leak:libglib-2.0.so
leak:libgobject-2.0.so
# dlopen'ed system libraries (the offscreen platform plugin and its deps).
leak:libdbus-1.so
# OpenSSL, loaded by Qt Network's TLS backend, keeps its global tables until exit.
leak:libcrypto.so
SUPP
}

run_asan() {
  configure build-asan "address,undefined"
  cmake --build build-asan -j "$JOBS"
  write_lsan_suppressions build-asan/lsan.supp
  (cd build-asan &&
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1" \
    LSAN_OPTIONS="suppressions=$PWD/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")
}

run_tsan() {
  configure build-tsan "thread"
  cmake --build build-tsan -j "$JOBS" --target "${TSAN_TARGETS[@]}" wnaspi32 kalvo-mkdisc
  local t
  for t in "${TSAN_TARGETS[@]}"; do
    echo "== $t under ThreadSanitizer"
    (cd build-tsan/bin &&
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" QT_QPA_PLATFORM=offscreen \
      "./$t" --gtest_brief=1)
  done
}

case "$WHAT" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
  *) echo "usage: $0 [asan|tsan]" >&2; exit 2 ;;
esac
