#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need from Debian's
# packages. Idempotent: asks apt only for what is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libglfw3-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils x11-utils
  libstb-dev libpng-dev libjpeg-dev zlib1g-dev libglm-dev
  xvfb xauth xdotool
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  locales
  assimp-testmodels libassimp-dev
  libirrlicht-dev
  minetest-data
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, for the tests that read numbers whatever the
# process locale is.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
