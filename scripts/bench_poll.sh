#!/usr/bin/env bash
# Live-data benchmark: the whole program on its Qt view (offscreen) against qensim on an
# emulated 19200-baud line (--line-timing), SECONDS each (default 20): the default rhythm,
# fast live data, fast live data with the live plots and the traffic monitor open, fast
# live data through a USB adapter's 16 ms latency with a 2 ms bus turnaround, fast live
# data against a controller that refuses every request, a lossy line (every third reply
# dropped) in both rhythms, and a slow bus (a controller deaf for 20 ms after each reply,
# the tool not told: --turnaround left out) in the fast rhythm, and fast live data through
# ser2net on 127.0.0.1 (raw TCP and RFC 2217) in front of the same line. For each it prints the
# accepted live readings a second against the line's limit (one exchange: the 8-byte
# request, the controller's turnaround, the 57-byte reply, then the 3.5-character silence
# before the next request), CPU % of one core, resident memory, how soon a fault bit raised
# in the simulator shows red, and the keep-alive; then what the simulator measured on the
# wire: requests lost within its turnaround, requests sooner than 3.5 characters after
# the last frame, the shortest silence, and how far apart the passwords came.
#   scripts/bench_poll.sh 20
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
./scripts/build.sh build >/dev/null
dir=$(mktemp -d)
export XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" # snapshots, window places
sims=()
trap 'for s in "${sims[@]}"; do kill "$s" 2>/dev/null || true; done; rm -rf "$dir"' EXIT

# A simulator of its own for each line: $1 its name, then its options.
start_sim() {
    local name=$1
    shift
    mkfifo "$dir/$name.commands"
    exec {fd}<>"$dir/$name.commands" # held open, so qensim never sees its commands end
    build/qensim --line-timing --link "$dir/$name.tty" "$@" <&$fd >"$dir/$name.out" 2>&1 &
    sims+=($!)
    for _ in $(seq 50); do [ -e "$dir/$name.tty" ] && break; sleep 0.1; done
}
wire() { # what the simulator named $1 measured on the wire: its latest stats line
    echo stats >"$dir/$1.commands"
    sleep 0.5
    grep -a -o 'requests [0-9].*' "$dir/$1.out" | tail -1 || echo "(no answer)"
}
run() { # $1: simulator, then the harness's options
    local name=$1
    shift
    QT_QPA_PLATFORM=offscreen build/tests/qen_bench_poll --port "$dir/$name.tty" \
        --commands "$dir/$name.commands" --seconds "$seconds" --fault-trials 20 "$@" 2>"$dir/$name.err" || { echo "bench_poll: $name failed: $(tail -3 "$dir/$name.err")" >&2; exit 1; }
}

start_sim line
start_sim usb --adapter-latency 16 --bus-turnaround 2
default=$(run line)
fast=$(run line --fast)
windows=$(run line --fast --windows)
wire_line=$(wire line)
usb=$(run usb --fast)
wire_usb=$(wire usb)
start_sim refusing
storm=$(run refusing --fast --exceptions --fault-trials 0)
start_sim lossy_default --fault drop --every 3
lossy_default=$(run lossy_default --fault-trials 0) # a lost reply costs 2 s there
wire_lossy_default=$(wire lossy_default)
start_sim lossy_fast --fault drop --every 3
lossy_fast=$(run lossy_fast --fast)
wire_lossy_fast=$(wire lossy_fast)
start_sim slow --bus-turnaround 20
slow=$(run slow --fast)
wire_slow=$(wire slow)
# ser2net in front of a line of its own: a raw port and an RFC 2217 port (its line 9600 8N1
# until qentool sets it).
free_port() { /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
start_sim net
raw_port=$(free_port)
telnet_port=$(free_port)
cat >"$dir/ser2net.yaml" <<YAML
connection: &raw
  accepter: tcp,127.0.0.1,$raw_port
  connector: serialdev,$dir/net.tty,19200o81,local
connection: &telnet
  accepter: telnet(rfc2217),tcp,127.0.0.1,$telnet_port
  connector: serialdev,$dir/net.tty,9600n81,local
YAML
/usr/sbin/ser2net -n -u -c "$dir/ser2net.yaml" >"$dir/ser2net.out" 2>&1 &
sims+=($!)
sleep 1
via_raw=$(QT_QPA_PLATFORM=offscreen build/tests/qen_bench_poll --port "tcp://127.0.0.1:$raw_port" \
    --commands "$dir/net.commands" --seconds "$seconds" --fault-trials 20 --fast 2>"$dir/raw.err") || { echo "bench_poll: ser2net raw failed: $(tail -3 "$dir/raw.err")" >&2; exit 1; }
via_telnet=$(QT_QPA_PLATFORM=offscreen build/tests/qen_bench_poll --port "rfc2217://127.0.0.1:$telnet_port" \
    --commands "$dir/net.commands" --seconds "$seconds" --fault-trials 20 --fast 2>"$dir/telnet.err") || { echo "bench_poll: ser2net rfc2217 failed: $(tail -3 "$dir/telnet.err")" >&2; exit 1; }
wire_net=$(wire net)

echo "bench_poll: ${seconds} s a mode against qensim --line-timing (19200 baud, 8O1), $(nproc) cores"
printf '%s\n' "$default" "$fast" "$windows" "$usb" "$lossy_default" "$lossy_fast" "$slow" "$via_raw" "$via_telnet" | awk '
    { for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[NR, kv[1]] = kv[2] } }
    END {
        bytes = v[1, "bytes_ms"]; gap = v[1, "gap_ms"]
        turnaround = v[2, "exchange_ms"] - bytes
        limit = 1000 / (bytes + turnaround + gap)
        printf "one live exchange: 65 bytes = %.1f ms on the line, controller turnaround %.1f ms (measured in fast mode), then %.3f ms of silence\n", bytes, turnaround, gap
        printf "line limit with the silence kept: %.1f readings/s (%.1f/s from the bytes alone)\n\n", limit, 1000 / bytes
        printf "%-16s %10s %8s %6s %7s %8s %8s %7s %11s %7s %14s %9s\n", "mode", "readings/s", "of limit", "CPU %", "RSS kB", "exch. ms", "fault ms", "(worst)", "keep-alive", "tables", "start-up t/o", "time-outs"
        split("default,fast,fast+windows,fast via USB,lossy default,lossy fast,slow bus fast,fast ser2net raw,fast rfc2217", names, ",")
        for (r = 1; r <= 9; ++r)
            printf "%-16s %10.2f %7.0f%% %6.2f %7d %8.0f %8.0f %7.0f %4.1f-%.1f s %5d/6 %7d (%d again) %9d\n", names[r], v[r, "readings_per_s"], 100 * v[r, "readings_per_s"] / limit, v[r, "cpu_percent"], v[r, "rss_kb"], v[r, "exchange_ms"], v[r, "fault_median_ms"], v[r, "fault_worst_ms"], v[r, "keepalive_min_s"], v[r, "keepalive_max_s"], v[r, "tables_read"], v[r, "startup_timeouts"], v[r, "startup_retried"], v[r, "timeouts"]
        printf "\nspoiled replies while measured: default %d, fast %d, fast+windows %d, fast via USB %d; given up after 3 tries: lossy fast %d, slow bus %d\n", v[1, "spoiled"], v[2, "spoiled"], v[3, "spoiled"], v[4, "spoiled"], v[6, "given_up"], v[7, "given_up"]
        print "fast+windows: the live plots and the traffic monitor open all the while"
        print "fast via USB: qensim --adapter-latency 16 --bus-turnaround 2"
        print "lossy: qensim --fault drop --every 3; slow bus: qensim --bus-turnaround 20 (the tool not told)"
        printf "through ser2net on 127.0.0.1: raw %.0f%%, RFC 2217 %.0f%% of the direct line'"'"'s fast rate\n", 100 * v[8, "readings_per_s"] / v[2, "readings_per_s"], 100 * v[9, "readings_per_s"] / v[2, "readings_per_s"]
        print "tables: parameter tables read at start-up; start-up t/o: time-outs from the opening until then (requests tried again)"
    }'
echo "$storm" | awk '{ for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] } }
    END { printf "fast, every reply an exception: %.1f requests/s\n", v["requests_per_s"] }'
echo
echo "on the wire (qensim stats), the first three modes: $wire_line"
echo "on the wire, fast via USB:                          $wire_usb"
echo "on the wire, lossy default:                         $wire_lossy_default"
echo "on the wire, lossy fast:                            $wire_lossy_fast"
echo "on the wire, slow bus fast:                         $wire_slow"
echo "on the wire, through ser2net (raw, then RFC 2217):  $wire_net"
