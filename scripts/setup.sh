#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (as root), then builds the user interface and the host.
# Safe to run again: it installs only what is missing.
#   setup.sh              the build and every test tool; builds everything (scripts/run.sh, scripts/test.sh)
#   setup.sh --configure  the same, but stops after CMake's configure (test.sh checks the code before it builds)
#   setup.sh --package    only what the installed program needs to build, and builds only that program, without
#                         the tests (scripts/package.sh; BUILD_DIR defaults to build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-all}
case $mode in all | --configure | --package) ;; *) echo "usage: setup.sh [--configure | --package]" >&2; exit 2 ;; esac

# What the program's build needs: compiler, CMake, the libraries it links, the generators' Python.
BUILD_PACKAGES=(
  build-essential cmake pkg-config ninja-build python3
  libgtk-3-dev libwebkit2gtk-4.1-dev libsqlite3-dev nlohmann-json3-dev libbrotli-dev
)
# What the tests, checks, fuzzing and benchmarks add.
TEST_PACKAGES=(
  clang clang-format clang-tidy libclang-rt-14-dev libgtest-dev libbenchmark-dev libcpp-httplib-dev
  chromium xvfb xauth x11-utils imagemagick fonts-dejavu-core sqlite3
  webkit2gtk-driver locales libreoffice-calc-nogui desktop-file-utils appstream lintian
)
DEBIAN_PACKAGES=("${BUILD_PACKAGES[@]}")
[[ $mode == --package ]] || DEBIAN_PACKAGES+=("${TEST_PACKAGES[@]}")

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
# The build and test tools accept Node.js 20 from 20.19, 22 from 22.13, and 24 or later (jsdom and Vite set these
# floors; tests/packaging/package_test.sh checks every installed package's engines against them). Debian 12's own
# nodejs is 18: say what to install rather than fail later inside the build.
NODE_MINIMUMS="20.19.0 22.13.0 24.0.0"
node_is_recent() {
  local major minor
  IFS=. read -r major minor _ <<<"$(node --version 2>/dev/null | sed 's/^v//')"
  ((${major:-0} >= 24 || (${major:-0} == 22 && ${minor:-0} >= 13) || (${major:-0} == 20 && ${minor:-0} >= 19)))
}
if ! node_is_recent || ! command -v npm >/dev/null; then
  cat >&2 <<MESSAGE
Vantrel's build needs Node.js 20.19 or later on 20, 22.13 or later on 22, or 24 or later, with npm; this machine has $(node --version 2>/dev/null || echo "no Node.js").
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

if [[ $mode == --package ]]; then
  BUILD_DIR=${BUILD_DIR:-build-package}
  # `cpack` then installs what is built, without building `all` (the benchmarks' floor program) first.
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DVANTREL_WARNINGS_AS_ERRORS="${VANTREL_WARNINGS_AS_ERRORS:-OFF}" \
    ${VANTREL_MAINTAINER:+"-DVANTREL_MAINTAINER=$VANTREL_MAINTAINER"}
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target vantrel vantrel_docs
  exit 0
fi
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_WARNINGS_AS_ERRORS="${VANTREL_WARNINGS_AS_ERRORS:-OFF}"
[[ $mode == --configure ]] || cmake --build "$BUILD_DIR" --parallel "$(nproc)"
