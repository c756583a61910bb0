#!/usr/bin/env bash
# Soak test: the whole program headless (WinMain, its threads, the real serial layer) for
# MINUTES (default 30) against qensim on an emulated 19200-baud line, cycling through
# every fault mode; prints live readings a second, accepted and spoiled replies, the
# largest gap between accepted readings, resident memory, popups raised, and whether a
# parameter write made mid-run arrived.
#   scripts/soak.sh 30
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
./scripts/setup.sh >/dev/null
./scripts/build.sh build >/dev/null
dir=$(mktemp -d)
fifo="$dir/commands"
link="$dir/tty"
mkfifo "$fifo"
# qensim reads its commands from the FIFO; holding it open here, it never sees an end.
exec 3<>"$fifo"
build/qensim --line-timing --link "$link" <&3 >"$dir/qensim.out" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
echo "soak: $minutes min against qensim (--line-timing) on $link, every fault mode in turn"
build/tests/qen_soak --port "$link" --commands "$fifo" --minutes "$minutes"
