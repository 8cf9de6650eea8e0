#!/usr/bin/env bash
# The host's style and lint: clang-format over every C and C++ file of ours, then clang-tidy (in parallel, through
# scripts/lib/tidy.py) over the sources in BUILD_DIR's compile_commands.json. Fails on any finding, naming the
# file and the line.
# `scripts/check-host.sh --fix` applies clang-format to the whole tree instead (it lints nothing).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
FORMAT=clang-format-14

# Tracked files and new ones not yet added, without the web fixtures' copies of other projects' files.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h' |
  grep -v '^tests/desktop/fixtures/' | sort -u)

if [[ ${1:-} == --fix ]]; then
  "$FORMAT" -i "${files[@]}"
  echo "clang-format applied to ${#files[@]} files"
  exit 0
fi

status=0
echo "clang-format: ${#files[@]} files"
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 8 \
  sh -c 'for f; do "$0" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' "$FORMAT" | sort)
if ((${#unformatted[@]})); then
  status=1
  echo "clang-format: ${#unformatted[@]} files differ from .clang-format (scripts/check-host.sh --fix applies it):"
  for f in "${unformatted[@]}"; do
    "$FORMAT" "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - || true
  done | head -n 200
fi

if [[ ! -f $BUILD_DIR/compile_commands.json ]]; then
  echo "clang-tidy: no $BUILD_DIR/compile_commands.json; configure the build first (scripts/setup.sh)"
  exit 1
fi
# Our sources only: not the generated tables, not the system's headers. A file is checked again only when it, a
# header it includes, its compile command, .clang-tidy or clang-tidy changed since it was last found clean
# (the cache is in BUILD_DIR; a fresh build folder checks every file).
root=$(printf '%s' "$PWD" | sed 's/[][\.*^$+?(){}|]/\\&/g')
echo "clang-tidy: the sources of $BUILD_DIR/compile_commands.json"
python3 scripts/lib/tidy.py "$BUILD_DIR" "^$root/(src|tests|bench|tools)/" "^$root/(src|tests|bench|tools)/" \
  --jobs "$(nproc)" --cache "$BUILD_DIR/clang-tidy-cache"
tidy=$?
((tidy == 0)) || status=1
((status == 0)) && echo "host checks: clean"
exit $status
