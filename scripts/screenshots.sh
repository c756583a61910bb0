#!/usr/bin/env bash
# The pictures in docs/screenshots/ (the README's and the AppStream metainfo's): the whole
# program on the simulator under a window manager (openbox) on a 1280x1024 X server
# (Xvfb), the screen grabbed by the GUI tests. Needs, beyond ./test.sh's packages:
#   apt-get install openbox
#   scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh build >/dev/null
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb build/tests/gui_tests \
  --gtest_filter='ToolWindows.FitTheScreenAndCloseOnEsc' >/dev/null
mkdir -p docs/screenshots
cp build/screenshots/screen_main.png docs/screenshots/desktop-panels.png
cp build/screenshots/screen_main_window.png docs/screenshots/main-window.png
echo "docs/screenshots/: desktop-panels.png, main-window.png"
