#!/usr/bin/env bash
# Builds the host with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize and runs its whole
# CTest suite there, the window under Xvfb included. Leaks that belong to the system's font, GTK and JavaScript
# libraries are suppressed by tests/sanitize/lsan.supp; any other leak, bad access or undefined behaviour fails.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${SANITIZE_BUILD_DIR:-build-sanitize}
JOBS=${SANITIZE_JOBS:-4}
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

# The user interface is embedded as built; build it only when it is missing.
web=OFF
[[ -f dist/index.html ]] || web=ON
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BUILD_WEB=$web \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" -j"$JOBS"

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BUILD" --output-on-failure --parallel "$JOBS" --timeout 900
