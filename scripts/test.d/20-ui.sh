#!/usr/bin/env bash
# The page's own tests: the type check, the layer check (ESLint), then Vitest (logic, texts and
# every flow against a fake native side).
set -euo pipefail
cd "$(dirname "$0")/../../ui"

# Installs the pinned packages when they are missing, or from before the linter was added.
if [ ! -d node_modules ] || [ ! -x node_modules/.bin/eslint ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm run --silent typecheck
npm run --silent lint
# One test file at a time: files running side by side on a busy machine ran into Vitest's
# per-test time limit; one after another the suite takes no longer.
npx vitest run --no-file-parallelism
