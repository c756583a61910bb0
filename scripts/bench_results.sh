#!/usr/bin/env bash
# Results benchmark: 1,000 test runs (the end-of-line plan's shape: 18 steps, the readings
# behind each measurement) written one transaction each to SQLite and to a throwaway local
# PostgreSQL (as the postgres user when run as root), then the results window opened
# offscreen on 10,000 runs with the yield and a histogram.
#   scripts/bench_results.sh [RUNS] [SHOWN]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh build >/dev/null
build/tests/qen_bench_results "${1:-1000}" "${2:-10000}"
