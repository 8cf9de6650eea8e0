#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (as root), then builds the user interface and the host.
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  build-essential cmake pkg-config ninja-build clang clang-format clang-tidy python3
  libgtk-3-dev libwebkit2gtk-4.1-dev libsqlite3-dev nlohmann-json3-dev libbrotli-dev libssl-dev
  libgtest-dev libbenchmark-dev libcpp-httplib-dev
  chromium xvfb xauth x11-utils imagemagick fonts-dejavu-core sqlite3 libclang-rt-14-dev
  webkit2gtk-driver locales libreoffice-calc-nogui desktop-file-utils appstream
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
# Vite, Vitest and jsdom need Node.js 20.19 or later (22: 22.13 or later). Debian 12's own nodejs is 18: say
# what to install rather than fail later inside the build.
node_is_recent() {
  local major minor
  IFS=. read -r major minor _ <<<"$(node --version 2>/dev/null | sed 's/^v//')"
  ((${major:-0} > 22 || (${major:-0} == 22 && ${minor:-0} >= 13) || (${major:-0} == 20 && ${minor:-0} >= 19)))
}
if ! node_is_recent || ! command -v npm >/dev/null; then
  cat >&2 <<MESSAGE
Vantrel's build needs Node.js 20.19 or later (or 22.13 or later) with npm; this machine has $(node --version 2>/dev/null || echo "no Node.js").
Debian 12's own nodejs package is version 18, too old. Install Node.js 22 instead, for instance as root:
  curl -fsSL https://deb.nodesource.com/setup_22.x | bash -
  apt-get install -y nodejs
(or the official build from https://nodejs.org/), then run this command again.
MESSAGE
  exit 1
fi

# node_modules is installed again only when the lock file or Node.js changed since the last install.
npm_stamp=node_modules/.vantrel-installed
npm_key="$(sha256sum package-lock.json | cut -d' ' -f1) node $(node --version)"
if [[ $(cat "$npm_stamp" 2>/dev/null) != "$npm_key" ]]; then
  npm ci --no-audit --no-fund --loglevel=error
  echo "$npm_key" >"$npm_stamp"
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_WARNINGS_AS_ERRORS="${VANTREL_WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
