#!/usr/bin/env bash
# Sets up and builds everything (compiler warnings as errors), checks formatting and lint of the web and the host
# (failing on any finding), then runs every test: host (CTest, with the window under Xvfb), user interface
# (Vitest) and end to end in Chromium (Playwright against the loopback test host) and in WebKitGTK.
set -uo pipefail
cd "$(dirname "$0")/.."
# The test build fails on any compiler warning (scripts/run.sh builds without that rule).
VANTREL_WARNINGS_AS_ERRORS=ON bash scripts/setup.sh || exit 1
export BUILD_DIR=${BUILD_DIR:-build}
export TZ=Europe/Paris

status=0
step() {
  echo
  echo "=== $1"
  shift
  "$@" || { echo "FAILED: $*"; status=1; }
}

step "Web formatting and lint (Prettier, ESLint)" bash scripts/check-web.sh
step "Host style and lint (clang-format, clang-tidy)" bash scripts/check-host.sh
step "Type check" npx tsc -p tsconfig.json
step "Host tests (CTest)" ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 600
step "User interface tests (Vitest)" npx vitest run
step "End-to-end tests (Playwright in Chromium)" npx vitest run --config tests/e2e/vitest.config.ts
step "End-to-end tests in WebKitGTK (MiniBrowser over WebDriver)" npx vitest run --config tests/webkit/vitest.config.ts
step "Install, desktop files and the Debian package (tests/packaging/package_test.sh)" \
  bash tests/packaging/package_test.sh "$BUILD_DIR"
exit $status
