#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh build
cd build
# Most tests spend their time waiting on a line or a timer: twice as many at once as there
# are cores keeps the machine busy. Each test runs in a process of its own, with its own
# pseudo-terminals, device links and configuration folder.
jobs=$(($(nproc) * 2))
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j "$jobs" "$@"
