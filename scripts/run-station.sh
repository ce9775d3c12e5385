#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and runs the station service headless
# with its program folder in ${CV_HOME:-$HOME/.cvstation} (created on first start).
# Usage: scripts/run-station.sh [--port N]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
if [ ! -x build/bin/cvstationd ]; then
  echo "run-station: the station service is not built yet" >&2
  exit 1
fi
exec build/bin/cvstationd --home "${CV_HOME:-$HOME/.cvstation}" --init "$@"
