#!/usr/bin/env bash
# Sets up and builds everything, then starts Vantrel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec "${BUILD_DIR:-build}/vantrel" "$@"
