#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and AddressSanitizer in build-fuzz, then runs each for a bounded
# time (FUZZ_SECONDS, default 30) from its seed corpus. Exits non-zero when a target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${FUZZ_SECONDS:-30}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
SANITIZE="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_BUILD_WEB=OFF >/dev/null
cmake --build "$BUILD" --target vantrel_fuzz_request vantrel_fuzz_sql_args

status=0
for target in request sql_args; do
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus" "$BUILD/crashes"
  echo "=== fuzzing $target for ${SECONDS_PER_TARGET}s"
  if ! ASAN_OPTIONS=detect_leaks=0 "$BUILD/vantrel_fuzz_$target" -max_total_time="$SECONDS_PER_TARGET" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/crashes/$target-" \
      "$corpus" "tests/fuzz/corpus/$target"; then
    echo "FAILED: vantrel_fuzz_$target found a problem; see $BUILD/crashes/"
    status=1
  fi
done
exit $status
