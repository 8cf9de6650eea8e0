#!/usr/bin/env bash
# Size of the desktop executable as built and stripped, and of the embedded web files inside it.
# Usage: bench/desktop-size.sh [BUILD_DIR]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
built=$(stat -c %s "$BUILD/vantrel")
tmp=$(mktemp); trap 'rm -f "$tmp"' EXIT
strip -o "$tmp" "$BUILD/vantrel"
stripped=$(stat -c %s "$tmp")
echo "vantrel: $((built / 1024)) KiB as built, $((stripped / 1024)) KiB stripped"
awk '/^\/\/ \/.*stored/ {s += $3; p += $5} END {if (p) printf "embedded web files: %d KiB stored for %d KiB plain\n", s/1024, p/1024}' \
  "$BUILD/generated/embedded_web_files.cpp"
