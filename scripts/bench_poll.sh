#!/usr/bin/env bash
# Live-data benchmark: the whole program on its Qt view (offscreen) against qensim on an
# emulated 19200-baud line (--line-timing), SECONDS each (default 20) in the default rhythm
# and then with fast live data. For each it prints the accepted live readings a second,
# the line's limit computed from the bytes of one exchange (8-byte request, 57-byte reply,
# 11 bits a character) and the controller's turnaround, the ratio of the two, CPU % of one
# core, resident memory, and how soon a fault bit raised in the simulator shows red; then
# the fast rhythm once more with the live plots and the traffic monitor open.
#   scripts/bench_poll.sh 20
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
./scripts/build.sh build >/dev/null
dir=$(mktemp -d)
fifo="$dir/commands"
link="$dir/tty"
mkfifo "$fifo"
exec 3<>"$fifo" # held open here, so qensim never sees its commands end
build/qensim --line-timing --link "$link" <&3 >"$dir/qensim.out" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

run() {
    QT_QPA_PLATFORM=offscreen build/tests/qen_bench_poll --port "$link" --commands "$fifo" \
        --seconds "$seconds" --fault-trials 20 "$@" 2>/dev/null
}
default=$(run)
fast=$(run --fast)
windows=$(run --fast --windows)

echo "bench_poll: ${seconds} s a mode against qensim --line-timing (19200 baud, 8O1), $(nproc) cores"
printf '%s\n%s\n%s\n' "$default" "$fast" "$windows" | awk '
    { for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[NR, kv[1]] = kv[2] } }
    END {
        bytes = v[1, "bytes_ms"]
        turnaround = v[2, "exchange_ms"] - bytes
        limit = 1000 / (bytes + turnaround)
        printf "one live exchange: 65 bytes = %.1f ms on the line; controller turnaround %.1f ms (measured in fast mode)\n", bytes, turnaround
        printf "line limit: %.1f readings/s (%.1f/s from the bytes alone)\n\n", limit, 1000 / bytes
        printf "%-15s %11s %9s %7s %9s %13s %14s %13s\n", "mode", "readings/s", "of limit", "CPU %", "RSS kB", "exchange ms", "fault red ms", "(worst ms)"
        for (r = 1; r <= 3; ++r)
            printf "%-15s %11.2f %8.0f%% %7.2f %9d %13.0f %14.0f %13.0f\n", v[r, "mode"], v[r, "readings_per_s"], 100 * v[r, "readings_per_s"] / limit, v[r, "cpu_percent"], v[r, "rss_kb"], v[r, "exchange_ms"], v[r, "fault_median_ms"], v[r, "fault_worst_ms"]
        printf "\nspoiled replies / time-outs: default %d / %d, fast %d / %d, fast+windows %d / %d\n", v[1, "spoiled"], v[1, "timeouts"], v[2, "spoiled"], v[2, "timeouts"], v[3, "spoiled"], v[3, "timeouts"]
        print "fast+windows: the live plots and the traffic monitor open all the while"
    }'
