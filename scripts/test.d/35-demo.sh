#!/usr/bin/env bash
# The demo without a display, from the test build: it seeds its machine, starts the release service,
# opens the window under Xvfb and saves artifacts/screenshots/demo.png once the page has settled on
# its card with the install button enabled. The demo takes a second screenshot right after the
# first; a page that was still fading or sliding when the first was taken makes them differ.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
screenshot=$PWD/artifacts/screenshots/demo.png

set +e
env -u DISPLAY -u WAYLAND_DISPLAY ROVENDAL_BUILD_DIR="${ROVENDAL_BUILD_DIR:-build/dev}" \
  ROVENDAL_DEMO_DIR="$work/demo" bash scripts/demo >"$work/out" 2>&1
code=$?
set -e

failures=0
if [ "$code" -ne 0 ]; then
  echo "  FAILED: the demo ended with exit code $code"
  failures=$((failures + 1))
else
  echo "  ok: the demo ran to its screenshot"
fi
if [ "$code" -eq 0 ]; then
  size=$(identify -format '%wx%h' "$screenshot" 2>&1)
  if [ "$size" = 1000x650 ]; then
    echo "  ok: the screenshot is a 1000 x 650 image"
  else
    echo "  FAILED: the screenshot is not a 1000 x 650 image ($size)"
    failures=$((failures + 1))
  fi
  # compare prints the number of differing pixels on standard error.
  differing=$(compare -metric AE "$screenshot" "$work/demo/screenshot-again.png" null: 2>&1 || true)
  if [ "$differing" = 0 ]; then
    echo "  ok: the page was at rest when the screenshot was taken"
  else
    echo "  FAILED: the page was still moving when the screenshot was taken" \
      "($differing pixels changed right after it)"
    failures=$((failures + 1))
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "--- demo output"
  cat "$work/out"
  for log in window.log window-errors.log; do
    if [ -f "$work/demo/$log" ]; then
      echo "--- $log (last 40 lines)"
      tail -n 40 "$work/demo/$log"
    fi
  done
  exit 1
fi
echo "demo test passed; screenshot: $screenshot"
