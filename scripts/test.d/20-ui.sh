#!/usr/bin/env bash
# The page's own tests: the type check, then Vitest (logic, texts and every flow against a fake
# native side).
set -euo pipefail
cd "$(dirname "$0")/../../ui"

if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm run --silent typecheck
npx vitest run
