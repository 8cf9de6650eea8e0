#!/usr/bin/env bash
# Builds the Debian package of Vantrel and prints its path: build-package/package/vantrel_<version>_amd64.deb.
# It installs only what the program's build needs and builds only the installed program (scripts/setup.sh
# --package), in its own build folder. Install it with `apt install ./vantrel_<version>_amd64.deb`.
# VANTREL_MAINTAINER="Name <address>" sets the package's Maintainer field (default: an address of nobody).
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build-package}
bash scripts/setup.sh --package
rm -f "$BUILD_DIR"/package/vantrel_*.deb
if ! cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB >"$BUILD_DIR/cpack.out" 2>&1; then
  cat "$BUILD_DIR/cpack.out" >&2
  exit 1
fi
ls "$(cd "$BUILD_DIR" && pwd)"/package/vantrel_*_*.deb
