#!/usr/bin/env bash
# Builds the Debian package of Vantrel after the usual set-up and prints its path:
# build/package/vantrel_<version>_amd64.deb. Install it with `apt install ./vantrel_<version>_amd64.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
rm -f "$BUILD_DIR"/package/vantrel_*.deb
if ! cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB >"$BUILD_DIR/cpack.out" 2>&1; then
  cat "$BUILD_DIR/cpack.out" >&2
  exit 1
fi
ls "$(cd "$BUILD_DIR" && pwd)"/package/vantrel_*_*.deb
