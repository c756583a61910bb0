#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for the given seconds
# (default 60) from its seed corpus in fuzz/corpus/<target> (copied: the committed seeds
# stay as they are). A crash leaves its input in build-fuzz/crashes/ and fails the run.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(unpackage_fuzzer recording_fuzzer test_plan_fuzzer)
if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DQEN_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]}"
mkdir -p build-fuzz/crashes
for target in "${targets[@]}"; do
  seeds="fuzz/corpus/${target%_fuzzer}"
  corpus=$(mktemp -d)
  cp "$seeds"/* "$corpus"/
  echo "fuzz: $target for ${seconds} s from $(ls "$seeds" | wc -l) seeds"
  status=0
  build-fuzz/fuzz/"$target" "$corpus" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix=build-fuzz/crashes/"$target"- -print_final_stats=1 \
    >build-fuzz/"$target".log 2>&1 || status=$?
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|Done)" \
    build-fuzz/"$target".log || true
  rm -rf "$corpus"
  if [ "$status" -ne 0 ] || ls build-fuzz/crashes/"$target"-* >/dev/null 2>&1; then
    tail -30 build-fuzz/"$target".log
    echo "fuzz: $target failed (status $status); see build-fuzz/$target.log and build-fuzz/crashes/"
    exit 1
  fi
done
echo "fuzz: nothing found"
