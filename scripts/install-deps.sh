#!/usr/bin/env bash
# Installs the build, run and test dependencies from Debian's packages (needs root).
set -euo pipefail
PACKAGES="cmake g++ clang make pkg-config libgl-dev libegl-dev libglu1-mesa-dev libx11-dev
  libfreetype-dev libfontconfig-dev libpng-dev libcairo2-dev googletest libgtest-dev libbenchmark-dev
  libgl1-mesa-dri libegl-mesa0 fonts-liberation2 xvfb xauth
  python3-numpy python3-pytest python3-setuptools python3-wheel python3-pip python3-venv"
missing=()
for p in $PACKAGES; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
