#!/usr/bin/env bash
# The real window under Xvfb: the program opens the window "main" at 1000 x 650 with its title,
# renders the embedded page, answers a command from the page through the real dispatcher, refuses
# what the window's grant does not allow, keeps the page inside its content security policy, hides
# on close while the process goes on, comes back from the tray, and ends with exit code 0 from the
# tray's "Quit Rovendal" while hidden.
# The screenshot stays in artifacts/screenshots/window.png.
#
# The program drives itself through ROVENDAL_WINDOW_TEST_SCRIPT (test builds only) and prints one
# "window-test: ..." line per step; this script checks those lines and the exit code.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${ROVENDAL_BUILD_DIR:-build/dev}
program=$build_dir/app/rovendal-installer
if [ ! -x "$program" ]; then
  echo "30-window: $program is not built" >&2
  exit 1
fi

screenshots=$PWD/artifacts/screenshots
mkdir -p "$screenshots"
screenshot=$screenshots/window.png
rm -f "$screenshot"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/machine"

cat >"$work/steps" <<EOF
rendered
window
command get_installer_version
command plugin:window|hide {"label":"main"}
command plugin:opener|open_url {"url":"https://example.com/"}
csp
screenshot $screenshot
close
command get_installer_version
toggle
close
quit
EOF

set +e
# timeout only guards against a hang; nothing here depends on how long a step takes.
timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- \
  env WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 \
  ROVENDAL_MACHINE_ROOT="$work/machine" ROVENDAL_WINDOW_TEST_SCRIPT="$work/steps" \
  "$program" >"$work/out" 2>"$work/err"
code=$?
set -e

failures=0
expect_line() {
  local description=$1 pattern=$2
  if grep -Eq -- "$pattern" "$work/out"; then
    echo "  ok: $description"
  else
    echo "  FAILED: $description (no line matching: $pattern)"
    failures=$((failures + 1))
  fi
}

expect_line "the page rendered from the embedded assets" \
  '^window-test: rendered title=Rovendal Manager origin=rovendal://localhost$'
expect_line "the window is 1000 x 650, titled, visible and of fixed size" \
  '^window-test: window title=Rovendal Manager width=1000 height=650 visible=true resizable=false$'
expect_line "a command round-trips from the page through the dispatcher" \
  '^window-test: command get_installer_version status=200 body="1\.2\.2"$'
expect_line "hiding the window from the page is refused" \
  '^window-test: command plugin:window\|hide status=400 body=".*not allowed.*"$'
expect_line "opening a foreign address is refused" \
  '^window-test: command plugin:opener\|open_url status=400 body=".*Not allowed.*"$'
expect_line "the content security policy blocks a foreign fetch" \
  '^window-test: csp outcome=blocked directive=connect-src$'
expect_line "the screenshot was taken at the window's size" \
  "^window-test: screenshot $screenshot width=1000 height=650$"
expect_line "closing hides the window without destroying it" \
  '^window-test: closed visible=false alive=true$'
expect_line "the tray brings the closed window back" '^window-test: toggled visible=true$'
if [ "$(grep -c '^window-test: command get_installer_version status=200' "$work/out")" -ne 2 ]; then
  echo "  FAILED: the process answers commands after the window was closed"
  failures=$((failures + 1))
else
  echo "  ok: the process answers commands after the window was closed"
fi
expect_line "the tray's quit item was used" '^window-test: quit$'
if [ "$code" -ne 0 ]; then
  echo "  FAILED: exit code $code instead of 0"
  failures=$((failures + 1))
else
  echo "  ok: exit code 0"
fi
if [ ! -s "$screenshot" ] || ! head -c 8 "$screenshot" | grep -q PNG; then
  echo "  FAILED: no PNG screenshot at $screenshot"
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "--- program output"
  cat "$work/out"
  echo "--- program errors (last 40 lines)"
  tail -n 40 "$work/err"
  exit 1
fi
echo "window test passed; screenshot: $screenshot"
