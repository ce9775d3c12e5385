#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages), builds everything and runs every test.
# Usage: scripts/run-tests.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
# Most tests wait on sockets, timers and child processes: twice as many as there are cores keep
# the cores busy.
ctest --preset default -j "$(( 2 * $(nproc) ))" "$@"
