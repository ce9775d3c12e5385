#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test, benchmark and fuzz.
# Idempotent and non-interactive: when every package is installed it calls no apt at all. Later
# work only adds names to PACKAGES; each must be a real package, not a name another package
# provides (dpkg knows only real ones, so a provided name would count as missing on every run).
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build pkg-config git
  clang libclang-rt-14-dev llvm
  # libraries of the common runtime and the station service
  zlib1g-dev libsqlite3-dev sqlite3 libfmt-dev libicu-dev
  # sound
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gstreamer1.0-tools espeak-ng sox
  # windows
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev
  libxkbcommon-dev
  fonts-wqy-microhei xvfb xauth qt6-translations-l10n
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev libasio-dev
  # tools used by tests and benchmarks
  procps iproute2
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
