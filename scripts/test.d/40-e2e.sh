#!/usr/bin/env bash
# The built page in headless Chromium against the real native program's stdio command channel
# (tests/e2e), each journey file on a freshly seeded emulated machine (tools/demo/seed-machine.sh)
# with its own loopback HTTPS release service (tests/fixtures/releases). Builds the page when its
# sources are newer than the build, checks that the build holds exactly the six embedded assets,
# then runs every journey; fails when one fails. Screenshots go to artifacts/screenshots/.
#
# ROVENDAL_BUILD_DIR       the test build with the program and its tools (default build/dev)
# ROVENDAL_INSTALLER_BIN   the program (default $ROVENDAL_BUILD_DIR/app/rovendal-installer)
# ROVENDAL_E2E_FAKE=1      run every journey against tests/e2e/fake-native.mjs instead
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD

# Build the page if needed.
if [ ! -d ui/node_modules ]; then
  (cd ui && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ ! -f ui/dist/index.html ] ||
  [ -n "$(find ui/src ui/public ui/index.html ui/vite.config.ts ui/package-lock.json -newer ui/dist/index.html -print -quit)" ]; then
  (cd ui && npm run --silent build)
fi

# The program embeds exactly these files.
expected=$'/assets/index-DII9nMFk.css\n/assets/index-hj4XRqv4.js\n/index.html\n/rovendal-logo-mark-full-color.ico\n/rovendal-logo-mark-full-color.png\n/standard.png'
actual=$(cd ui/dist && find . -type f | sed 's|^\.||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "40-e2e: ui/dist does not hold exactly the six embedded assets:" >&2
  echo "$actual" >&2
  exit 1
fi

if [ "${ROVENDAL_E2E_FAKE:-}" != "1" ]; then
  build=${ROVENDAL_BUILD_DIR:-build/dev}
  [[ $build == /* ]] || build=$repo/$build
  export ROVENDAL_BUILD_DIR=$build
  export ROVENDAL_INSTALLER_BIN=${ROVENDAL_INSTALLER_BIN:-$build/app/rovendal-installer}
  for needed in "$ROVENDAL_INSTALLER_BIN" "$build/tools/rovendal-machine/rovendal-machine" \
    "$build/tools/release-service/rovendal-release-service"; do
    if [ ! -x "$needed" ]; then
      echo "40-e2e: $needed is not built (cmake --build --preset dev)" >&2
      exit 1
    fi
  done
fi

cd tests/e2e
if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
mkdir -p "$repo/artifacts/screenshots"
node --test --test-concurrency=1 journeys/
