#!/usr/bin/env bash
# Installs every Debian package that building, running and testing ORVEL needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git clang-format
  clang libclang-rt-14-dev
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev
  libharfbuzz-dev libfreetype-dev libtinygltf-dev libstb-dev librsvg2-dev
  nlohmann-json3-dev libboost1.74-dev libssl-dev librecast-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-noto-cjk fonts-symbola
  xvfb xauth libgl1-mesa-dri libegl-mesa0 mesa-utils
  openssl sox imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
