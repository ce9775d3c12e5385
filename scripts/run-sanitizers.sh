#!/usr/bin/env bash
# Installs what it needs, then builds and runs the tests under AddressSanitizer +
# UndefinedBehaviorSanitizer (everything) and under ThreadSanitizer (everything
# that runs threads and has no widgets or GStreamer: the request path's way to
# the window runs on QtCore), and builds the core libraries
# with clang's thread-safety analysis (tsa: the lock contracts; a broken
# contract fails the build, there is nothing to run; the fuzz build checks them
# too). The sanitizer builds keep line tables only (-g1): reports name file and
# line, and the build is an eighth cheaper.
# Usage: scripts/run-sanitizers.sh [asan] [tsan] [tsa]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
which=("$@")
[ "${#which[@]}" -eq 0 ] && which=(asan tsan tsa)
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:suppressions=$PWD/scripts/asan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
for preset in "${which[@]}"; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$(nproc)"
  [ "$preset" = tsa ] && continue
  # Most tests wait on sockets, timers and child processes: twice as many as there are cores
  # keep the cores busy.
  ctest --preset "$preset" -j "$(( 2 * $(nproc) ))"
done
