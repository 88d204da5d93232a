#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only those that are missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libwxgtk3.2-dev libcrypto++-dev libspeex-dev portaudio19-dev libexpat1-dev zlib1g-dev
  libminiupnpc-dev libxss-dev libcanberra-dev libsecret-1-dev libgtk-3-dev
  libgtest-dev libgmock-dev googletest
  xvfb xauth x11-utils xdotool imagemagick python3 python3-cryptography
  openbox stress-ng openssl
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
