#!/usr/bin/env bash
# Installs what is missing to build, run and test Zorvat on Debian or Ubuntu.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config
  # libraries
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsqlite3-dev libfontconfig-dev
  nlohmann-json3-dev libcurl4-openssl-dev
  # the stand-in cloud service
  libcpp-httplib-dev libssl-dev
  # the Chinese faces the game draws with
  fonts-noto-cjk
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # real-window tests and measurements
  xvfb xfonts-base xauth xdotool imagemagick x11-utils x11-apps python3 time
  # packaging and its tests
  desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=()
if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
