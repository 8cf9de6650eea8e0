#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (as root), then builds the user interface and the host.
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  build-essential cmake pkg-config ninja-build clang python3
  libgtk-3-dev libwebkit2gtk-4.1-dev libsqlite3-dev nlohmann-json3-dev libbrotli-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  chromium xvfb xauth x11-utils imagemagick fonts-dejavu-core sqlite3 libclang-rt-14-dev
  webkit2gtk-driver locales libreoffice-calc-nogui
)

missing=()
for pkg in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! command -v npm >/dev/null; then
  apt-get install -y -qq nodejs npm
fi

npm ci --no-audit --no-fund --loglevel=error

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
