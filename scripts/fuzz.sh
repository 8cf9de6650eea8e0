#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and AddressSanitizer in build-fuzz, then runs each for a bounded
# time (FUZZ_SECONDS, default 30) from its seed corpus; FUZZ_TARGETS picks some ("request sql_args fs_write").
# Exits non-zero when a target finds a crash or a hang.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${FUZZ_SECONDS:-30}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
SANITIZE="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_BUILD_WEB=OFF >/dev/null
TARGETS=${FUZZ_TARGETS:-request sql_args fs_write}
cmake --build "$BUILD" -j"${FUZZ_JOBS:-4}" --target $(printf 'vantrel_fuzz_%s ' $TARGETS)

status=0
ROOT=$PWD
OUT=$(cd "$BUILD" && pwd)
for target in $TARGETS; do
  corpus="$OUT/corpus/$target"
  # Each target runs in a scratch folder: files that fuzzed SQL names by a relative path land there.
  mkdir -p "$corpus" "$OUT/crashes" "$OUT/work/$target"
  echo "=== fuzzing $target for ${SECONDS_PER_TARGET}s"
  if ! (cd "$OUT/work/$target" && ASAN_OPTIONS=detect_leaks=0 "$OUT/vantrel_fuzz_$target" \
      -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$OUT/crashes/$target-" "$corpus" "$ROOT/tests/fuzz/corpus/$target"); then
    echo "FAILED: vantrel_fuzz_$target found a problem; see $BUILD/crashes/"
    status=1
  fi
done
exit $status
