#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, if missing; with
# --ci also what the continuous integration adds (the fuzzers' clang).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format-14
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-l10n-tools
  libgtest-dev googletest
  libmodbus-dev
  fonts-wqy-microhei
  xvfb xauth
  desktop-file-utils appstream groff-base
  poppler-utils
  ser2net
  libqt6sql6-sqlite libqt6sql6-psql postgresql
)
# The continuous integration's extra tools: clang's libFuzzer for the fuzz targets.
if [ "${1:-}" = "--ci" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
