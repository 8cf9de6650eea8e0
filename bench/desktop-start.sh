#!/usr/bin/env bash
# Cold start of the desktop host to its first painted page: the median of RUNS starts (default 7), each on fresh
# XDG folders, under Xvfb. Uses the test build `vantrel-probe` (the product plus a page probe) to learn when the
# page has painted two frames. Usage: bench/desktop-start.sh [BUILD_DIR] [RUNS]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-7}
HERE=$(cd "$(dirname "$0")" && pwd)
if [[ -z "${VANTREL_UNDER_XVFB:-}" ]]; then
  exec env VANTREL_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$BUILD" "$RUNS"
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
times=()
for i in $(seq 1 "$RUNS"); do
  dir="$WORK/run$i"
  mkdir -p "$dir"
  start=$(date +%s%3N)
  out=$(env HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
        NO_AT_BRIDGE=1 VANTREL_TEST_PROBE="$HERE/desktop-paint-probe.js" timeout 60 "$BUILD/vantrel-probe" 2>/dev/null)
  painted=$(sed -n 's/^probe: //p' <<<"$out" | python3 -c 'import json,sys; print(json.load(sys.stdin)["painted"])')
  times+=($((painted - start)))
  echo "run $i: $((painted - start)) ms"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print "median cold start to first paint: " a[int((NR+1)/2)] " ms over " NR " runs"}'
