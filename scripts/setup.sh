#!/usr/bin/env bash
# Installs everything the build, the tests and the demo run need (Debian packages).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev
  libboost-regex-dev
  qt6-base-dev qt6-translations-l10n libgl1-mesa-dev fonts-wine
  xvfb xauth
  iputils-ping
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
