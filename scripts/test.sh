#!/usr/bin/env bash
# Sets up and configures the build, checks formatting and lint of the web and the host and the types, and stops
# there on any finding; then builds everything (compiler warnings as errors) and runs every test: host (CTest,
# with the window under Xvfb), user interface (Vitest) and end to end in Chromium (Playwright against the loopback
# test host) and in WebKitGTK.
set -uo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build}
export TZ=Europe/Paris
# The test build fails on any compiler warning (scripts/run.sh builds without that rule). Configured only: the
# host's lint reads the compile commands, not the build.
VANTREL_WARNINGS_AS_ERRORS=ON bash scripts/setup.sh --configure || exit 1

status=0
step() {
  echo
  echo "=== $1"
  shift
  "$@" || { echo "FAILED: $*"; status=1; }
}

# The checks are quick and a finding is a fault of the tree: the run ends on the first, before the long build.
check() {
  echo
  echo "=== $1"
  shift
  "$@" || { echo "FAILED: $* (the tests did not run)"; exit 1; }
}
check "Web formatting and lint (Prettier, ESLint)" bash scripts/check-web.sh
check "Host style and lint (clang-format, clang-tidy)" bash scripts/check-host.sh
check "Type check" npx tsc -p tsconfig.json
check "Build (compiler warnings as errors)" cmake --build "$BUILD_DIR" --parallel "$(nproc)"

step "Host tests (CTest)" ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 600
step "User interface tests (Vitest)" npx vitest run
step "End-to-end tests (Playwright in Chromium)" npx vitest run --config tests/e2e/vitest.config.ts
step "End-to-end tests in WebKitGTK (MiniBrowser over WebDriver)" npx vitest run --config tests/webkit/vitest.config.ts
step "Install, desktop files and the Debian package (tests/packaging/package_test.sh)" \
  bash tests/packaging/package_test.sh "$BUILD_DIR"
exit $status
