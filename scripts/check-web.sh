#!/usr/bin/env bash
# Formatting (Prettier) and lint (ESLint) of the interface, its browser suites, the benches and the tool configs.
# Fails on any finding, warnings included. With --fix, Prettier rewrites the files first, then ESLint checks.
set -uo pipefail
cd "$(dirname "$0")/.."

files=(web tests bench eslint.config.js vite.config.ts vitest.config.ts tailwind.config.ts postcss.config.js
  tsconfig.json package.json .prettierrc)

status=0
if [[ ${1:-} == --fix ]]; then
  npx prettier --write --log-level warn "${files[@]}" || status=1
else
  npx prettier --check --log-level warn "${files[@]}" || { echo "Formatting differs: scripts/check-web.sh --fix"; status=1; }
fi
npx eslint --max-warnings 0 . || status=1
exit $status
