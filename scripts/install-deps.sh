#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# but only those that are missing, so a second run costs nothing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  tcl-dev tk-dev libx11-dev
  nlohmann-json3-dev libxxhash-dev
  libgtest-dev
  xvfb xauth x11-utils xdotool xfonts-base fonts-dejavu-core fonts-dejavu-extra
  openbox imagemagick poppler-utils
  clang libclang-rt-14-dev clang-format clang-tidy python3
  dpkg-dev file desktop-file-utils appstream groff-base
  locales libc-l10n
  libbenchmark-dev
  libcairo2-dev libpango1.0-dev libpugixml-dev libcups2-dev glabels-data
  cups-daemon libpoppler-cpp-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
