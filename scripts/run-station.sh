#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and runs the station with its program folder in
# ${CV_HOME:-$HOME/.cvstation} (made on first start from the delivered database and sound
# folders). With a display (DISPLAY or WAYLAND_DISPLAY) it starts the station program CVStation
# with its main window; without one, the headless station service cvstationd. It says which.
# Usage: scripts/run-station.sh [--port N]
#   --port N: listen on port N, kept as the first line of StnCfg.txt for later starts.
set -euo pipefail
cd "$(dirname "$0")/.."
home="${CV_HOME:-$HOME/.cvstation}"
port=""
if [ "${1:-}" = "--port" ] && [ -n "${2:-}" ]; then
  port="$2"
  shift 2
fi
if [ -n "$port" ] && ! { [[ "$port" =~ ^[0-9]{1,5}$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ]; }; then
  echo "run-station: --port takes a port number from 1 to 65535" >&2
  exit 2
fi
if [ "$#" -ne 0 ]; then
  echo "usage: scripts/run-station.sh [--port N]" >&2
  exit 2
fi

bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"

# The program folder is made the same way for both programs, and --port is kept the same way:
# as the first line of StnCfg.txt (the lines after it stay as they are), so the next start
# without --port listens on the same port whichever program it starts.
mkdir -p "$home"
[ -e "$home/cvDB.db" ] || cp build/bin/cvDB.db "$home/"
for folder in 其它播音 定时播音; do
  [ -e "$home/$folder" ] || [ ! -e "build/bin/$folder" ] || cp -r "build/bin/$folder" "$home/"
done
if [ -n "$port" ]; then
  if [ -f "$home/StnCfg.txt" ]; then
    { echo "$port"; tail -n +2 "$home/StnCfg.txt"; } > "$home/StnCfg.txt.new"
    mv "$home/StnCfg.txt.new" "$home/StnCfg.txt"
  else
    echo "$port" > "$home/StnCfg.txt"
  fi
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/CVStation ]; then
  echo "run-station: a display is present: starting the station with its window (CVStation), program folder $home"
  exec build/bin/CVStation --home "$home"
fi

if [ ! -x build/bin/cvstationd ]; then
  echo "run-station: the station service is not built yet" >&2
  exit 1
fi
echo "run-station: no display: starting the headless station service (cvstationd), program folder $home"
exec build/bin/cvstationd --home "$home"
