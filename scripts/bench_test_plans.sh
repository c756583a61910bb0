#!/usr/bin/env bash
# Test-plan benchmark: the "end of line" example plan run by qentool --test against qensim
# on an emulated 19200-baud line (--line-timing), RUNS times (default 3); for each, the
# run's time against the time its steps took (the plan's waits, windows and the line's
# readings), the rest being the runner's own (the safe state and its read-back).
#   scripts/bench_test_plans.sh 3
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
./scripts/build.sh build >/dev/null
dir=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$dir"' EXIT
mkfifo "$dir/commands"
exec {fd}<>"$dir/commands"
build/qensim --line-timing --link "$dir/tty" <&$fd >"$dir/sim.out" 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e "$dir/tty" ] && break; sleep 0.1; done
export XDG_DATA_HOME="$dir/data"
for i in $(seq "$runs"); do
  LANG=C build/qentool --port "$dir/tty" --test plans/end_of_line.json --serial "BENCH-$i" \
    --junit "$dir/run.xml" --results "$dir/results.sqlite" >"$dir/out.txt" 2>&1 || true
  /usr/bin/python3 - "$dir/run.xml" "$(grep RESULT "$dir/out.txt")" <<'PY'
import sys, xml.etree.ElementTree as ET
suite = ET.parse(sys.argv[1]).getroot().find('testsuite')
total = float(suite.get('time'))
steps = sum(float(c.get('time')) for c in suite.findall('testcase'))
print("%s: run %.2f s, its steps %.2f s, the runner's own %.2f s (+%.1f %%)"
      % (sys.argv[2], total, steps, total - steps, 100 * (total - steps) / steps))
PY
done
