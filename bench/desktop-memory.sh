#!/usr/bin/env bash
# Memory of the desktop host and its web processes once the page is idle: resident set sizes (VmRSS) of the
# `vantrel` process and of every process below it, SAMPLES samples (default 5) one second apart after an idle
# wait, median reported. Usage: bench/desktop-memory.sh [BUILD_DIR] [IDLE_SECONDS]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
IDLE=${2:-8}
if [[ -z "${VANTREL_UNDER_XVFB:-}" ]]; then
  exec env VANTREL_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$BUILD" "$IDLE"
fi
WORK=$(mktemp -d)
env HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" \
    NO_AT_BRIDGE=1 "$BUILD/vantrel" >/dev/null 2>&1 &
host=$!
trap 'kill $host 2>/dev/null; wait $host 2>/dev/null; rm -rf "$WORK"' EXIT
sleep "$IDLE"
descendants() { local p; for p in $(pgrep -P "$1"); do echo "$p"; descendants "$p"; done; }
rss_kib() { awk '/VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
host_samples=(); web_samples=()
for _ in 1 2 3 4 5; do
  web=0
  for p in $(descendants $host); do web=$((web + $(rss_kib "$p"))); done
  host_samples+=($(rss_kib $host)); web_samples+=($web)
  sleep 1
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
h=$(median "${host_samples[@]}"); w=$(median "${web_samples[@]}")
echo "host process: $((h / 1024)) MiB; web processes: $((w / 1024)) MiB; total: $(((h + w) / 1024)) MiB (RSS, median of 5)"
for p in $(descendants $host); do echo "  $(cat /proc/$p/comm 2>/dev/null): $(( $(rss_kib "$p") / 1024 )) MiB"; done
